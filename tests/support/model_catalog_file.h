#pragma once

#include "core/whisper/model_file_stream.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Writes a catalog file (the QUILLET_MODEL_CATALOG format) whose one row
// makes `modelFile` the default model "base", with its real size and digest.
inline bool writeModelCatalog(const QString &catalogPath, const QString &modelFile)
{
    const ModelFileHash hash = hashModelFile(modelFile, [](qint64, qint64) {});
    if (hash.hex.isEmpty())
        return false;
    const QJsonObject row{{"id", "base"},
                          {"fileName", "ggml-base.bin"},
                          {"sizeBytes", double(QFileInfo(modelFile).size())},
                          {"sha256", hash.hex},
                          {"description", "Generated test model"}};
    QFile catalog(catalogPath);
    if (!catalog.open(QIODevice::WriteOnly))
        return false;
    return catalog.write(QJsonDocument(QJsonObject{{"models", QJsonArray{row}}}).toJson()) > 0;
}
