#include "model_catalog.h"

namespace ModelCatalog {

const QList<ModelInfo> &builtIn()
{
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

} // namespace ModelCatalog
