#pragma once

#include <QList>
#include <QString>

#include <optional>

// One downloadable recognition model.
struct ModelInfo {
    QString id;
    QString fileName;
    qint64 sizeBytes;
    QString sha256; // 64 lower-case hexadecimal characters
    QString description;

    bool operator==(const ModelInfo &) const = default;
};

// The models the application offers, in display order. Their ids are the only
// values the `selectedModel` setting accepts.
namespace ModelCatalog {

const QList<ModelInfo> &builtIn();
std::optional<ModelInfo> find(const QString &id);
bool contains(const QString &id);

// `base` with the rows of a catalog override file replacing the rows of the
// same id, in `base`'s order. The file holds
//   {"models": [{"id", "fileName", "sizeBytes", "sha256", "description"}]}
// Rows with an id outside `base`, or with a missing or unusable field, are
// skipped; an unreadable or malformed file leaves `base` as it is. Both are
// logged to the console.
QList<ModelInfo> withOverrides(const QList<ModelInfo> &base, const QString &jsonPath);

} // namespace ModelCatalog
