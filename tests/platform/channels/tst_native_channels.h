/*
 * Helpers shared by the native channel tests: a fixed channel name, an echo handler, and a
 * Direction value that lets one test body send calls either to the host or to the app through
 * registerHandler and invoke. addForBothDirections turns each data row into two rows, one per
 * direction. Q_DECLARE_METATYPE makes Direction and std::function<void()> usable as QTest column
 * types. Every test slot is a member of TestNativeChannels, and its *_data partner supplies the
 * rows.
 */
#pragma once

// Shared by the test sources of the native channels.

#include "platform/channels/channel_messenger.h"
#include "support/await_call.h"

#include <QThread>
#include <QtTest>

#include <functional>

inline const QString testChannel = QStringLiteral("com.quillet.macos/test");

// A handler that answers with the arguments it received.
inline MethodHandler echo(QList<QVariant> *received = nullptr)
{
    // received is captured as a raw pointer and appended to before the reply, so the caller can
    // read what arrived after the call finishes; with nullptr the handler only echoes.
    return [received](const MethodCall &call) -> QCoro::Task<QVariant> {
        if (received)
            received->append(call.arguments);
        co_return call.arguments;
    };
}

enum class Direction { toHost, toApp };

inline void registerHandler(ChannelMessenger &messenger, Direction direction, MethodHandler handler)
{
    // toHost registers the handler the app's calls reach, and toApp the one the host's calls
    // reach, so a test can pair registerHandler and invoke with the same direction.
    if (direction == Direction::toHost)
        messenger.setHostMethodHandler(testChannel, std::move(handler));
    else
        messenger.setAppMethodHandler(testChannel, std::move(handler));
}

inline QCoro::Task<QVariant> invoke(ChannelMessenger &messenger, Direction direction, const QString &method,
                                    const QVariant &arguments = {})
{
    // The direction must match the one given to registerHandler, or the call reaches a side with
    // no handler for testChannel.
    return direction == Direction::toHost ? messenger.invokeHostMethod(testChannel, method, arguments)
                                          : messenger.invokeAppMethod(testChannel, method, arguments);
}

// The caller must already have added a Direction column as its first column, because direction is
// streamed into each row before columns adds the rest. For the name "empty list" this makes the
// rows "to host: empty list" and "to app: empty list".
inline void addForBothDirections(const char *name, const std::function<void(QTestData &)> &columns)
{
    for (const auto &[label, direction] :
         {std::pair{"to host", Direction::toHost}, {"to app", Direction::toApp}}) {
        QTestData &row =
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(label), QLatin1String(name))))
            << direction;
        columns(row);
    }
}

// Holds the thread that received a call or event and the index it carried, so a test can check
// both delivery order and delivery thread.
struct Received {
    QThread *thread;
    int index;
};

Q_DECLARE_METATYPE(Direction)
Q_DECLARE_METATYPE(std::function<void()>)

class TestNativeChannels : public QObject {
    Q_OBJECT

private slots:
    void argumentsOfOtherKindsAreRefused_data();
    void argumentsOfOtherKindsAreRefused();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void resultsOfOtherKindsFail_data();
    void resultsOfOtherKindsFail();
    void handlerFailuresReachTheCaller_data();
    void handlerFailuresReachTheCaller();
    void callsWithoutHandlerFailAsMissing_data();
    void callsWithoutHandlerFailAsMissing();
    void handlerRunsAfterTheCallerAndMayAnswerLater();
    void pendingCallsFailWhenTheMessengerGoes();
    void exceptionTextForms_data();
    void exceptionTextForms();

    void hostCallsFromAnotherThreadArriveInOrderOnTheUiThread_data();
    void hostCallsFromAnotherThreadArriveInOrderOnTheUiThread();

    void listeningWithoutStreamHandlerReportsNoHandler();
    void streamFromAnotherThreadArrivesInOrderAndEnds();
    void streamErrorsReachOnError();
    void stoppingASubscription_data();
    void stoppingASubscription();
    void sinkOutlivesCancellationAndTheMessenger();

    void wrappersUseTheirMessenger();
    void fakeHostScriptsRecordsAndStreams();

    void menuBarHostRemembersWhatTheAppSends_data();
    void menuBarHostRemembersWhatTheAppSends();
    void menuBarHostRefusesBadCalls_data();
    void menuBarHostRefusesBadCalls();
    void terminateNowQuitsTheEventLoop();
    void menuCommandsReachTheApp();
};
