#pragma once

#include <QString>

#include <cstdio>

// Progress and errors of the command line, on standard error. On a terminal
// the chunk progress is one bar redrawn in place; otherwise (a log, a pipe)
// it is one line per step, "talk.mp3: chunk 3 of 24".
class ProgressReporter {
public:
    explicit ProgressReporter(std::FILE *stream = stderr);
    ProgressReporter(std::FILE *stream, bool terminal);

    void step(const QString &file, const QString &what);
    // `chunk` counts from 1.
    void chunk(const QString &file, int chunk, int chunkCount);
    void done(const QString &file);
    void error(const QString &file, const QString &message);
    // A message that belongs to no file.
    void error(const QString &message);

    // "[#########-----------]" for done of total, `width` marks wide.
    static QString bar(int done, int total, int width);

private:
    void _line(const QString &text);
    void _clearBar();

    std::FILE *m_stream;
    bool m_terminal;
    bool m_barShown = false;
};
