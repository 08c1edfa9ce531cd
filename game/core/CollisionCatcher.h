#pragma once
// Relays the physics callbacks of its scene object as events, so plain actors (which are not
// components) can hear contacts. Each event is an ordered, immutable list of handlers: Add
// appends, Remove drops the last equal entry and ignores an absent one, and a relay calls the
// list as it was when the callback began (changes take effect from the next callback). Add and
// Remove replace the list by compare-and-swap, so they are safe from any thread.
//
// A handler is (subscriber, operation); two handlers are equal when both match. Build one with
// CollisionHandler::Bind, from a std::shared_ptr (the subscription keeps the actor alive) or a
// raw pointer (the subscriber must remove itself before it goes):
//   view->trigger->AddTriggerEnter(CollisionHandler::Bind(self, &Enemy::EnemyCollided));
//   view->trigger->RemoveTriggerEnter(CollisionHandler::Bind(self, &Enemy::EnemyCollided));
// where EnemyCollided is `void (engine::Collider& other)`; collision handlers take
// `const engine::Collision&`.

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/Component.h"
#include "game/core/Event.h"

namespace Brakvale {

using TriggerHandler = Event<engine::Collider&>::Handler;
using ContactHandler = Event<const engine::Collision&>::Handler;

struct CollisionHandler {
    // S may be the operation's class, a class derived from it, or a base it derives from
    // (e.g. what shared_from_this() of a base returns).
    template <class S, class C>
    static TriggerHandler Bind(const std::shared_ptr<S>& subscriber,
                               void (C::*op)(engine::Collider&)) {
        return Make<TriggerHandler>(static_cast<C*>(subscriber.get()), op, subscriber);
    }
    template <class C>
    static TriggerHandler Bind(C* subscriber, void (C::*op)(engine::Collider&)) {
        return Make<TriggerHandler>(subscriber, op, nullptr);
    }
    template <class S, class C>
    static ContactHandler Bind(const std::shared_ptr<S>& subscriber,
                               void (C::*op)(const engine::Collision&)) {
        return Make<ContactHandler>(static_cast<C*>(subscriber.get()), op, subscriber);
    }
    template <class C>
    static ContactHandler Bind(C* subscriber, void (C::*op)(const engine::Collision&)) {
        return Make<ContactHandler>(subscriber, op, nullptr);
    }

  private:
    template <class H, class C, class Op>
    static H Make(C* raw, Op op, std::shared_ptr<void> keepAlive) {
        return H{raw, OperationKey::Of(op), std::move(keepAlive),
                 [raw, op](auto& arg) { (raw->*op)(arg); }};
    }
};

// An immutable handler list replaced by compare-and-swap.
template <class H>
class HandlerList {
  public:
    void Add(const H& h) {
        auto current = list_.load();
        for (;;) {
            auto next = current ? std::make_shared<std::vector<H>>(*current)
                                : std::make_shared<std::vector<H>>();
            next->push_back(h);
            if (list_.compare_exchange_weak(current, List(std::move(next)))) return;
        }
    }
    void Remove(const H& h) {
        auto current = list_.load();
        for (;;) {
            if (!current) return;
            std::size_t i = current->size();
            while (i > 0 && !((*current)[i - 1] == h)) --i;
            if (i == 0) return;
            List next;
            if (current->size() > 1) {
                auto copy = std::make_shared<std::vector<H>>(*current);
                copy->erase(copy->begin() + static_cast<std::ptrdiff_t>(i - 1));
                next = std::move(copy);
            }
            if (list_.compare_exchange_weak(current, next)) return;
        }
    }
    template <class A>
    void Raise(A& arg) const {
        auto snapshot = list_.load();  // read once: handlers may replace the list
        if (!snapshot) return;
        for (const H& h : *snapshot) h.call(arg);
    }
    std::size_t Count() const {
        auto snapshot = list_.load();
        return snapshot ? snapshot->size() : 0;
    }

  private:
    using List = std::shared_ptr<const std::vector<H>>;
    std::atomic<List> list_;
};

class CollisionCatcher final : public engine::ComponentOf<CollisionCatcher> {
  public:
    static constexpr const char* kTypeName = "CollisionCatcher";

    // A copy (instantiation) starts with no subscribers: they are not reflected fields.
    CollisionCatcher() = default;

    void AddTriggerEnter(const TriggerHandler& h) { TriggerEnter.Add(h); }
    void RemoveTriggerEnter(const TriggerHandler& h) { TriggerEnter.Remove(h); }
    void AddTriggerExit(const TriggerHandler& h) { TriggerExit.Add(h); }
    void RemoveTriggerExit(const TriggerHandler& h) { TriggerExit.Remove(h); }
    void AddCollisionEnter(const ContactHandler& h) { CollisionEnter.Add(h); }
    void RemoveCollisionEnter(const ContactHandler& h) { CollisionEnter.Remove(h); }
    void AddCollisionExit(const ContactHandler& h) { CollisionExit.Add(h); }
    void RemoveCollisionExit(const ContactHandler& h) { CollisionExit.Remove(h); }
    void AddCollisionStay(const ContactHandler& h) { CollisionStay.Add(h); }
    void RemoveCollisionStay(const ContactHandler& h) { CollisionStay.Remove(h); }

  private:
    // Raising is the engine's business only.
    void OnTriggerEnter(engine::Collider& other) override { TriggerEnter.Raise(other); }
    void OnTriggerExit(engine::Collider& other) override { TriggerExit.Raise(other); }
    void OnCollisionEnter(const engine::Collision& c) override { CollisionEnter.Raise(c); }
    void OnCollisionExit(const engine::Collision& c) override { CollisionExit.Raise(c); }
    void OnCollisionStay(const engine::Collision& c) override { CollisionStay.Raise(c); }

    HandlerList<TriggerHandler> TriggerEnter;
    HandlerList<TriggerHandler> TriggerExit;
    HandlerList<ContactHandler> CollisionEnter;
    HandlerList<ContactHandler> CollisionExit;
    HandlerList<ContactHandler> CollisionStay;
};

// Registers CollisionCatcher with the engine's component registry.
void RegisterCollisionCatcher();

}  // namespace Brakvale
