#pragma once
// An event field: an ordered, immutable list of handlers. Subscribing or unsubscribing builds a
// new list; a raise walks the list as it was when the raise began, so changes made by handlers
// take effect from the next raise. A handler is one operation bound to one subscriber; two
// handlers are equal when both match. Duplicates are allowed (and run twice); unsubscribe drops
// the last equal entry and ignores an absent one. Main thread only.
//
// Plain actors subscribe through a std::shared_ptr, which the subscription keeps alive; scene
// components subscribe through a raw pointer and unsubscribe when disabled.
//
// A bus event has a name ("Bus.Event") and names for its arguments; every raise of a named
// event that is not per-frame is reported to the play observer, before its handlers run.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/log/Guard.h"
#include "game/core/PlayObserver.h"

namespace Brakvale {

// Identity of a member operation: its class and the bytes of its member pointer.
struct OperationKey {
    const std::type_info* type = nullptr;
    std::array<unsigned char, 16> bytes{};

    template <class C, class M>
    static OperationKey Of(M C::*m) {
        static_assert(sizeof(m) <= sizeof(bytes));
        OperationKey k;
        k.type = &typeid(C);
        std::memcpy(k.bytes.data(), &m, sizeof(m));
        return k;
    }
    bool operator==(const OperationKey& o) const {
        return (type == o.type || (type && o.type && *type == *o.type)) && bytes == o.bytes;
    }
};

// Marks the events raised every frame, which the observer never hears.
struct PerFrameEvent {};
inline constexpr PerFrameEvent kPerFrame{};

template <class... Args>
class Event {
  public:
    using ArgNames = std::array<const char*, sizeof...(Args)>;

    Event() = default;
    explicit Event(const char* name, ArgNames argNames = {}) : name_(name), argNames_(argNames) {}
    Event(const char* name, PerFrameEvent) : name_(name), observed_(false) {}

    struct Handler {
        const void* subscriber = nullptr;
        OperationKey operation;
        std::shared_ptr<void> keepAlive;  // plain actors: the subscription owns them too
        std::function<void(Args...)> call;

        bool operator==(const Handler& o) const {
            return subscriber == o.subscriber && operation == o.operation;
        }
    };

    template <class C>
    static Handler Bind(const std::shared_ptr<C>& subscriber, void (C::*op)(Args...)) {
        C* raw = subscriber.get();
        return {raw, OperationKey::Of(op), subscriber, [raw, op](Args... a) { (raw->*op)(a...); }};
    }
    template <class C>
    static Handler Bind(C* subscriber, void (C::*op)(Args...)) {
        return {subscriber, OperationKey::Of(op), nullptr,
                [subscriber, op](Args... a) { (subscriber->*op)(a...); }};
    }

    void Subscribe(const Handler& h) {
        auto next = std::make_shared<std::vector<Handler>>();
        if (list_) *next = *list_;
        next->push_back(h);
        list_ = std::move(next);
    }

    void Unsubscribe(const Handler& h) {
        if (!list_) return;
        for (std::size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == h) {
                auto next = std::make_shared<std::vector<Handler>>(*list_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                list_ = next->empty() ? nullptr : std::move(next);
                return;
            }
        }
    }

    template <class S, class C>
    void Subscribe(S&& subscriber, void (C::*op)(Args...)) {
        Subscribe(Bind(std::forward<S>(subscriber), op));
    }
    template <class S, class C>
    void Unsubscribe(S&& subscriber, void (C::*op)(Args...)) {
        Unsubscribe(Bind(std::forward<S>(subscriber), op));
    }

    void Raise(Args... args) const {
        if (observed_ && name_) {
            if (PlayObserver* o = PlayObserver::Current())
                Report(*o, std::index_sequence_for<Args...>{}, args...);
        }
        auto snapshot = list_;  // the list as it is now; handlers may replace list_
        if (!snapshot) return;
        // A handler that throws ends there (one error line); the others still run.
        for (const Handler& h : *snapshot)
            engine::Guarded([&] { return HandlerName(h); }, [&] { h.call(args...); });
    }

    std::size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    const char* Name() const { return name_; }

  private:
    std::string HandlerName(const Handler& h) const {
        std::string s = "handler of ";
        s += name_ ? name_ : "an event";
        if (h.operation.type) s += " (" + engine::ReadableTypeName(*h.operation.type) + ")";
        return s;
    }

    template <std::size_t... I>
    void Report(PlayObserver& o, std::index_sequence<I...>, const Args&... args) const {
        std::array<TraceArg, sizeof...(Args)> described{
            TraceArg{argNames_[I], DescribeEventArg(args)}...};
        o.EventRaised(name_, described);
    }

    std::shared_ptr<const std::vector<Handler>> list_;
    const char* name_ = nullptr;
    ArgNames argNames_{};
    bool observed_ = true;
};

}  // namespace Brakvale
