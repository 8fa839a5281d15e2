# The pinned whisper.cpp release.
set(QUILLET_WHISPER_VERSION 1.9.3)
# The git tree of tag v1.9.3: what the archive's files must add up to,
# whichever way the archive was packed.
set(QUILLET_WHISPER_TREE 3d7ce4f956997cfa325c7556533aba5604278463)
set(QUILLET_WHISPER_URL
    https://github.com/ggml-org/whisper.cpp/archive/refs/tags/v${QUILLET_WHISPER_VERSION}.tar.gz)
