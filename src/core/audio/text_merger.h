#pragma once

#include "core/audio/models/chunk_transcription.h"

#include <QList>
#include <QString>

// Joins the transcripts of overlapping audio chunks, dropping what the later
// one repeats from the end of the earlier one. It compares tokens: a word of
// a script written with spaces, or a single character of a script written
// without them (Chinese, Japanese, Thai, ...). Tokens compare by their
// letters, marks and digits in any script, case-folded ("World." equals
// "world", "é" differs from "e"); punctuation alone is no token, so it never
// makes two different texts look alike.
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

    // One word, or one character of a script without spaces, with its place
    // in the text it came from.
    struct Token {
        QString key; // what is compared
        qsizetype begin = 0;
        qsizetype end = 0;
        bool narrow = false; // a single character of a script without spaces
    };
    static QList<Token> tokens(const QString &text);

private:
    // What of `current` is to be appended after `previous`: `current`
    // without what repeats the end of `previous`, keeping the white space
    // that followed the repeat.
    QString _removeOverlap(const QString &previous, const QString &current) const;
    // The two texts joined by a space, or by nothing between two characters
    // of a script written without spaces (unless `right` brings its own).
    static QString _join(const QString &left, const QString &right);
};
