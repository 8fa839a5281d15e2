#pragma once

#include "core/whisper/model_file_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Writes a catalog file (the QUILLET_MODEL_CATALOG format) with one row per
// model id, each served as "ggml-<id>.bin" with `modelFile`'s real size and
// digest.
inline bool writeModelCatalog(const QString &catalogPath, const QList<QPair<QString, QString>> &models)
{
    QJsonArray rows;
    for (const auto &[id, modelFile] : models) {
        const ModelFileHash hash = hashModelFile(modelFile, [](qint64, qint64) {});
        if (hash.hex.isEmpty())
            return false;
        rows.append(QJsonObject{{"id", id},
                                {"fileName", QStringLiteral("ggml-%1.bin").arg(id)},
                                {"sizeBytes", double(QFileInfo(modelFile).size())},
                                {"sha256", hash.hex},
                                {"description", "Generated test model"}});
    }
    QFile catalog(catalogPath);
    if (!catalog.open(QIODevice::WriteOnly))
        return false;
    return catalog.write(QJsonDocument(QJsonObject{{"models", rows}}).toJson()) > 0;
}

// A catalog whose one row makes `modelFile` the default model "base".
inline bool writeModelCatalog(const QString &catalogPath, const QString &modelFile)
{
    return writeModelCatalog(catalogPath, {{QStringLiteral("base"), modelFile}});
}

// Puts a generated model (by default the chain model) in place as the
// downloaded "base" model, with a catalog (written into `catalogFolder`)
// that vouches for it, and points the application at both: start-up then
// verifies and loads it with nothing to fetch.
inline bool installChainModelAsBase(const QString &catalogFolder,
                                    const QString &modelFileName = QStringLiteral("ggml-test-chain.bin"))
{
    const QString source = qEnvironmentVariable("QUILLET_TEST_MODELS") + QLatin1Char('/') + modelFileName;
    const QString models = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillet/models/whisper");
    const QString catalog = catalogFolder + QStringLiteral("/catalog.json");
    if (!QDir().mkpath(models) || !QFile::copy(source, models + QStringLiteral("/ggml-base.bin")) ||
        !writeModelCatalog(catalog, source))
        return false;
    qputenv("QUILLET_MODEL_CATALOG", catalog.toUtf8());
    qputenv("QUILLET_MODEL_REPOSITORY", "http://127.0.0.1:9"); // nothing to fetch
    return true;
}
