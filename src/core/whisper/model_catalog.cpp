/*
 * Holds the built-in model list and merges a JSON override file into a copy of it. builtIn builds
 * its list once and hands out a reference, and find and contains search that list only, never an
 * overridden one. withOverrides reads the file, matches each row to an existing entry by id,
 * validates it with parseRow and replaces that entry in place, so the order and the set of ids
 * never change. Each skipped row or unusable file is logged, and the other rows still apply.
 */
#include "model_catalog.h"

#include "shared/utils/app_logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ModelCatalog {

const QList<ModelInfo> &builtIn()
{
    // Built on first use and kept for the life of the process; every caller gets a reference to
    // the same list.
    static const QList<ModelInfo> models{
        {"tiny", "ggml-tiny.bin", 77704715,
         "be07e048e1e599ad46341c8d2a135645097a538221678b7acdd1b1919c6e1b21",
         "Tiny model - Fastest (50-100ms), 85-90% accuracy, 99 languages"},
        {"base", "ggml-base.bin", 147964211,
         "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe",
         "Base model - Balanced (100-200ms), 92-95% accuracy, 99 languages"},
        {"small", "ggml-small.bin", 487601967,
         "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b",
         "Small model - High accuracy (200-400ms), 95-97% accuracy, 99 languages"},
        {"medium", "ggml-medium.bin", 1533774781,
         "6c14d5adee5f86394037b4e4e8b59f1673b6cee10e3cf0b11bbdbee79c156208",
         "Medium model - Highest accuracy (400-800ms), 97-99% accuracy, 99 languages"},
    };
    return models;
}

// Returns a copy of the first entry with this id; none for an unknown id.
std::optional<ModelInfo> find(const QString &id)
{
    for (const ModelInfo &model : builtIn()) {
        if (model.id == id)
            return model;
    }
    return std::nullopt;
}

bool contains(const QString &id)
{
    return find(id).has_value();
}

namespace {

// A file name only: a row must not place a model outside the models folder.
bool isPlainFileName(const QString &name)
{
    // Rejects "", ".", ".." and any name with a slash or backslash, so "../x.bin" and "sub/x.bin"
    // fail while "x.bin" passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// On failure `problem` receives the first reason found, with the checks made in the order file
// name, size, digest.
std::optional<ModelInfo> parseRow(const QJsonObject &row, QString *problem)
{
    const QJsonValue size = row.value(QLatin1String("sizeBytes"));
    // Missing or mistyped fields become empty strings or size 0 here and are caught by the checks
    // below; the digest is lowered so it has the same form as the built-in ones.
    ModelInfo model{row.value(QLatin1String("id")).toString(),
                    row.value(QLatin1String("fileName")).toString(),
                    size.isDouble() ? static_cast<qint64>(size.toDouble()) : 0,
                    row.value(QLatin1String("sha256")).toString().toLower(),
                    row.value(QLatin1String("description")).toString()};
    if (!isPlainFileName(model.fileName))
        *problem = QStringLiteral("fileName must be a plain file name");
    else if (!size.isDouble() || size.toDouble() != static_cast<double>(model.sizeBytes) ||
             model.sizeBytes <= 0)
        *problem = QStringLiteral("sizeBytes must be a positive integer");
    else if (!row.value(QLatin1String("sha256")).isString())
        *problem = QStringLiteral("sha256 is missing");
    else
        return model;
    return std::nullopt;
}

} // namespace

QList<ModelInfo> withOverrides(const QList<ModelInfo> &base, const QString &jsonPath)
{
    const ConsoleLogger log;
    QFile file(jsonPath);
    // An unreadable file returns `base` unchanged after a warning.
    if (!file.open(QIODevice::ReadOnly)) {
        log.warning(
            QStringLiteral("Model catalog override %1 not read: %2").arg(jsonPath, file.errorString()));
        return base;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonValue rows = document.object().value(QLatin1String("models"));
    // Also covers a document whose top level is not an object holding a "models" array, since
    // looking up a missing key gives an undefined value, not an array.
    if (parseError.error != QJsonParseError::NoError || !rows.isArray()) {
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? parseError.errorString()
                                   : QStringLiteral("no \"models\" list");
        log.warning(QStringLiteral("Model catalog override %1 ignored: %2").arg(jsonPath, reason));
        return base;
    }

    QList<ModelInfo> catalog = base;
    for (const QJsonValue &value : rows.toArray()) {
        const QJsonObject row = value.toObject();
        const QString id = row.value(QLatin1String("id")).toString();
        // Rows are matched by id to entries already present, and an unknown id is never added. A
        // repeated id replaces the same entry again, so the last valid row wins.
        const auto slot =
            std::find_if(catalog.begin(), catalog.end(), [&](const ModelInfo &m) { return m.id == id; });
        if (slot == catalog.end()) {
            log.warning(QStringLiteral("Model catalog override: unknown model id \"%1\" ignored").arg(id));
            continue;
        }
        QString problem;
        const std::optional<ModelInfo> model = parseRow(row, &problem);
        if (!model) {
            log.warning(QStringLiteral("Model catalog override: row \"%1\" ignored: %2").arg(id, problem));
            continue;
        }
        *slot = *model;
        // A row without a description keeps the base entry's. The index is valid because catalog
        // is a copy of base in the same order.
        if (!row.contains(QLatin1String("description")))
            slot->description = base.at(slot - catalog.begin()).description;
        log.info(QStringLiteral("Model catalog override: \"%1\" is %2 (%3 bytes)")
                     .arg(id, model->fileName)
                     .arg(model->sizeBytes));
    }
    return catalog;
}

} // namespace ModelCatalog
