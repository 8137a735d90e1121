// The single-instance channel: a text sent before the first instance is ready waits for it,
// and a start with nobody listening gives up after its time-out.
#include "app/frame/single_instance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <future>

namespace {

QString UniqueKey(const char* name) {
  return QStringLiteral("quovex-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
}

TEST(SingleInstanceTest, TextsSentBeforeTheHandlerIsSetAreQueuedInOrder) {
  SingleInstance first(UniqueKey("queue"));
  ASSERT_TRUE(first.Claim());
  ASSERT_TRUE(first.Listen());
  // A second start of the same key cannot claim it.
  SingleInstance second(first.ServerName());
  EXPECT_FALSE(second.Claim());
  for (const char* text : {"[QuovoPrvCmd:FilesOpen]\"/a.png\"", "[QuovoPrvCmd:FilesOpen]\"/b.png\""}) {
    auto sent = std::async(std::launch::async, [&first, text] {
      return SingleInstance::HandOver(first.ServerName(), QByteArray(text), 5000);
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 6000));
    EXPECT_TRUE(sent.get());
  }
  QStringList received;
  first.SetHandler([&received](const QString& t) { received << t; });
  EXPECT_EQ(received, QStringList({QStringLiteral("[QuovoPrvCmd:FilesOpen]\"/a.png\""),
                                   QStringLiteral("[QuovoPrvCmd:FilesOpen]\"/b.png\"")}));
}

TEST(SingleInstanceTest, HandOverWithNobodyListeningFailsAfterItsTimeOut) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(SingleInstance::HandOver(UniqueKey("nobody"), QByteArray("[QuovoPrvCmd:FilesOpen]"), 600));
  EXPECT_GE(timer.elapsed(), 550);
  EXPECT_LT(timer.elapsed(), 3000);
}

}  // namespace
