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

} // namespace ModelCatalog
