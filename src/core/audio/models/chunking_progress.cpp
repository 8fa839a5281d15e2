/*
 * Turns a ChunkingProgress into readable text and into a hash value. Two helpers handle the
 * optional fields: one prints the held value or "null", and the other folds either a present flag
 * with the value's key or an absent flag into a running seed. qHash passes each field's result on
 * as the seed for the next field, so the order in which fields are folded changes the result.
 */
#include "chunking_progress.h"

#include "features/settings/models/settings_state.h"

#include <QHashFunctions>

namespace {

// Formats a held value with `show`; an empty optional prints as "null" instead.
template <typename T, typename Show>
QString optionalText(const std::optional<T> &value, Show &&show)
{
    return value ? show(*value) : QStringLiteral("null");
}

// A held value hashes as (seed, true, key); an empty one hashes false with the seed, so a missing
// field still changes the chained hash.
template <typename T, typename Key>
size_t hashOptional(const std::optional<T> &value, Key &&key, size_t seed)
{
    return value ? qHashMulti(seed, true, key(*value)) : qHash(false, seed);
}

} // namespace

QString chunkingPhaseToString(ChunkingPhase phase)
{
    // The names follow the order of the enum's declaration and are picked by the phase's integer
    // value, so a new phase needs its name at the same position here.
    static const char *const names[] = {"loading", "chunking",  "transcribing",
                                        "merging", "completed", "error"};
    return QStringLiteral("ChunkingPhase.") + QLatin1String(names[static_cast<int>(phase)]);
}

QString ChunkingProgress::toString() const
{
    // Passes a QString through unchanged, so both text fields can go through optionalText.
    const auto text = [](const QString &value) { return value; };
    // One multi-argument arg() for the texts: a "%1" inside them stays as it is.
    return QStringLiteral("ChunkingProgress(phase: %1, currentChunk: %2, totalChunks: %3, progress: %4, "
                          "partialText: %5, errorMessage: %6, startedAt: %7, estimatedTimeRemaining: %8, "
                          "aggregatedConfidence: %9)")
        .arg(chunkingPhaseToString(phase), QString::number(currentChunk), QString::number(totalChunks),
             formatReal(progress), optionalText(partialText, text), optionalText(errorMessage, text),
             optionalText(startedAt, [](const QDateTime &time) { return time.toString(Qt::ISODateWithMs); }),
             optionalText(estimatedTimeRemaining,
                          [](std::chrono::milliseconds d) { return QString::number(d.count()) + "ms"; }),
             optionalText(aggregatedConfidence, formatReal));
}

size_t qHash(const ChunkingProgress &progress, size_t seed)
{
    const auto same = [](const auto &value) { return value; };
    // The hash starts from the four plain fields together; each optional is then folded in, in
    // declaration order.
    size_t hash = qHashMulti(seed, static_cast<int>(progress.phase), progress.currentChunk,
                             progress.totalChunks, progress.progress);
    hash = hashOptional(progress.partialText, same, hash);
    hash = hashOptional(progress.errorMessage, same, hash);
    hash = hashOptional(progress.startedAt, same, hash);
    // The duration is hashed by its count of milliseconds.
    hash = hashOptional(
        progress.estimatedTimeRemaining, [](std::chrono::milliseconds d) { return d.count(); }, hash);
    return hashOptional(progress.aggregatedConfidence, same, hash);
}
