#pragma once

#include "core/audio/models/chunk_transcription.h"

#include <QList>
#include <QString>
#include <QStringList>

// Joins the transcripts of overlapping audio chunks, dropping the words the
// later one repeats from the end of the earlier one. Words only: a word is a
// run of non-white-space; two words are equal when their ASCII letters,
// digits and underscores are equal ignoring case ("World." equals "world").
class TextMerger {
public:
    // The texts of the chunks in index order, each with the words it shares
    // with the chunk before dropped; white space normalised. A chunk with no
    // text is skipped and the next one is appended whole.
    QString mergeChunks(const QList<ChunkTranscription> &chunks) const;

    // The text so far followed by what `next` adds to it.
    QString merge(const QString &soFar, const QString &next) const;

    // The mean confidence; 0 for no chunks.
    double calculateAverageConfidence(const QList<ChunkTranscription> &chunks) const;

private:
    // What of `current` is to be appended after `previous`: `current`
    // without the words that repeat the end of `previous`.
    QString _removeOverlap(const QString &previous, const QString &current) const;

    static QStringList _words(const QString &text);
    static QString _cleanWord(const QString &word);
    static QStringList _cleanWords(const QStringList &words);
};
