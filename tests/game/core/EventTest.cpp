/*
 * Fixes the contract of a multicast event. Handlers run in subscription order, equal entries count
 * separately, and a change made during a raise waits for the next one. Listeners record their
 * calls in one shared list, which the tests compare as a whole, so a missing, extra or misplaced
 * call shows up.
 */
#include "game/core/Event.h"

#include <gtest/gtest.h>

#include "engine/log/Log.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Brakvale::Event;

// Shared by all listeners and left over from test to test, so SetUp clears it first.
std::vector<std::string> gCalls;

struct Listener {
    std::string name;
    // Both pointers start as null. A test must set event before it subscribes RemoveOther or
    // AddSelfAgain, since those methods follow it unchecked; RemoveOther needs other as well.
    Event<int>* event = nullptr;
    Listener* other = nullptr;
    void OnValue(int v) { gCalls.push_back(name + ":" + std::to_string(v)); }
    void Other(int) { gCalls.push_back(name + ".other"); }
    void RemoveOther(int) {
        gCalls.push_back(name + ".remove");
        event->Unsubscribe(other, &Listener::OnValue);
    }
    void Fail(int) { throw std::runtime_error(name + " failed"); }
    void AddSelfAgain(int) {
        gCalls.push_back(name + ".add");
        event->Subscribe(this, &Listener::OnValue);
    }
};

class EventTest : public ::testing::Test {
  protected:
    void SetUp() override { gCalls.clear(); }
    Event<int> e;
    Listener a{"a"}, b{"b"};
};

TEST_F(EventTest, RaiseWithNoSubscriberDoesNothing) {
    e.Raise(1);
    e.Unsubscribe(&a, &Listener::OnValue);  // absent: ignored
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(e.Count(), 0u);
}

TEST_F(EventTest, HandlersRunInSubscriptionOrderWithTheSameArguments) {
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&b, &Listener::OnValue);
    e.Raise(7);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a:7", "b:7"}));
}

TEST_F(EventTest, DuplicatesRunTwiceAndNeedTwoUnsubscribes) {
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&a, &Listener::OnValue);
    e.Raise(1);
    EXPECT_EQ(gCalls.size(), 2u);
    e.Unsubscribe(&a, &Listener::OnValue);
    e.Raise(2);
    EXPECT_EQ(gCalls.back(), "a:2");
    EXPECT_EQ(gCalls.size(), 3u);
    e.Unsubscribe(&a, &Listener::OnValue);
    EXPECT_EQ(e.Count(), 0u);
}

TEST_F(EventTest, EqualityIsSubscriberAndOperationTogether) {
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&a, &Listener::Other);
    e.Subscribe(&b, &Listener::OnValue);
    e.Unsubscribe(&a, &Listener::OnValue);
    e.Raise(3);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.other", "b:3"}));
}

TEST_F(EventTest, UnsubscribeRemovesTheLastEqualEntry) {
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&b, &Listener::OnValue);
    e.Subscribe(&a, &Listener::OnValue);
    // From a, b, a this leaves a, b. Removing the first match would leave b, a and reverse the
    // expected calls.
    e.Unsubscribe(&a, &Listener::OnValue);
    e.Raise(4);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a:4", "b:4"}));
}

TEST_F(EventTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
    a.event = &e;
    a.other = &b;
    b.event = &e;
    // The first raise works from three entries and runs them all, although a removes b's OnValue
    // before its turn. b then adds it again at the end, so the second raise runs a.remove, b.add,
    // b:6. There a removes that entry once more, and it still runs for the same reason.
    e.Subscribe(&a, &Listener::RemoveOther);
    e.Subscribe(&b, &Listener::OnValue);
    e.Subscribe(&b, &Listener::AddSelfAgain);
    e.Raise(5);
    // b still ran in this raise; the handler it added did not.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.remove", "b:5", "b.add"}));
    gCalls.clear();
    e.Raise(6);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.remove", "b.add", "b:6"}));
}

TEST_F(EventTest, ASharedSubscriberIsKeptAliveByItsSubscription) {
    std::weak_ptr<Listener> weak;
    {
        auto l = std::make_shared<Listener>();
        l->name = "shared";
        weak = l;
        e.Subscribe(l, &Listener::OnValue);
    }
    ASSERT_FALSE(weak.expired());
    e.Raise(8);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"shared:8"}));
    // The temporary from lock() is gone when the statement ends, so the subscription was the last
    // owner.
    e.Unsubscribe(weak.lock(), &Listener::OnValue);
    EXPECT_TRUE(weak.expired()) << "leaving the last event lets it go";
}

TEST_F(EventTest, AThrowingHandlerEndsAloneWithOneErrorLine) {
    // The name passed here is the one the error line reports.
    Event<int> named("Main.Win");
    named.Subscribe(&a, &Listener::Fail);
    named.Subscribe(&b, &Listener::OnValue);
    engine::LogCapture log;
    named.Raise(3);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b:3"})) << "the next handler still runs";
    // The line joins the event's name, the subscriber's type and the exception's text. Comparing
    // the full list also proves that nothing else was logged.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "error in handler of Main.Win ((anonymous namespace)::Listener): a failed"}));
}

}  // namespace
