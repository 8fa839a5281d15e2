/*
 * Provides the default chunking config, a chunking service built from whatever
 * chunkingConfigProvider yields, and a text merger.
 */
#include "chunking_providers.h"

const Provider<ChunkingConfig> chunkingConfigProvider{"chunkingConfigProvider",
                                                      [](Ref &) { return ChunkingConfig(); }};

const Provider<std::shared_ptr<AudioChunkingService>> audioChunkingServiceProvider{
    "audioChunkingServiceProvider",
    [](Ref &ref) { return std::make_shared<AudioChunkingService>(ref.watch(chunkingConfigProvider)); }};

const Provider<std::shared_ptr<TextMerger>> textMergerProvider{
    "textMergerProvider", [](Ref &) { return std::make_shared<TextMerger>(); }};
