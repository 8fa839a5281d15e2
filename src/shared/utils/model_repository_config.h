#pragma once

#include <QString>

#include <optional>

// Where models are downloaded from. Fixed for the life of the process and read
// from the environment, so the real binary can run against a local repository
// with no internet:
//   QUILLET_MODEL_REPOSITORY  base address; a model's address is this, "/", and
//                             its file name (default: the public whisper.cpp
//                             model repository)
//   QUILLET_MODEL_CATALOG     for tests and demos only: a JSON file whose rows
//                             replace catalog rows with the same id (see README)
namespace ModelRepositoryConfig {

inline constexpr auto defaultRepositoryUrl = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main";

QString repositoryBaseUrl();
std::optional<QString> catalogOverridePath();

} // namespace ModelRepositoryConfig
