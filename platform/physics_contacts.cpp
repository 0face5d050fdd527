// Contact delivery: after a step, reads the pairs that touch from the contact manifolds,
// compares them with the last step's to make trigger enter / stay / leave and collision
// events, and delivers those to the components of both objects.
#include <algorithm>
#include <bit>
#include <span>

#include "platform/physics_internal.h"

namespace mk::detail {

namespace {

using Pair = PhysicsImpl::Pair;
using Event = PhysicsImpl::Event;
using EventType = PhysicsImpl::EventType;

vec3 VelocityOf(const PhysicsSlot& s) {
    switch (s.desc.kind) {
        case BodyKind::Dynamic: return ToVec(s.stepVelocity);
        case BodyKind::Kinematic:
        case BodyKind::Controller: return ToVec(s.body->getLinearVelocity());
        case BodyKind::Static: break;
    }
    return vec3(0.0f);
}

bool Contains(const std::vector<Pair>& sorted, const Pair& p) {
    return std::binary_search(sorted.begin(), sorted.end(), p);
}

void SortUnique(std::vector<Pair>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](const Pair& x, const Pair& y) { return x.SameAs(y); }),
            v.end());
}

// The slot's receivers, brought up to date with its object: the list is kept between steps,
// and checking it against the object is a walk without allocation or reference counting.
std::vector<PhysicsSlot::Receiver>& Receivers(PhysicsSlot& s) {
    std::vector<PhysicsSlot::Receiver>& list = s.receivers;
    // None of the object's components was switched on or off since the list was checked: it
    // still holds exactly the object's active components, in order (a component joins or
    // leaves that set only through Enable and Disable, which count on its object).
    const uint64_t at = s.owner->componentSwitches();
    if (s.receiversAt == at) return list;
    s.receiversAt = at;
    const auto& components = s.owner->components();
    size_t k = 0;
    bool same = true;
    for (const auto& c : components) {
        if (!c->isActiveAndEnabled()) continue;
        if (k == list.size() || list[k].component != c.get() || list[k].id != c->InstanceId()) {
            same = false;
            break;
        }
        ++k;
    }
    if (same && k == list.size()) return list;
    list.clear();
    s.stayingReceivers = 0;
    for (const auto& c : components)
        if (c->isActiveAndEnabled()) {
            const bool stays = c->handlesTriggerStay();
            if (stays && list.size() < 64) s.stayingReceivers |= uint64_t{1} << list.size();
            list.push_back({c.get(), c->InstanceId(), Ref<Component>(c.get()), stays});
        }
    return list;
}

// Whether every component of the slot's receiver list is still there, told without reading
// their life tokens: the slot is alive, so its object is (an object's destruction switches off
// its colliders, which forgets their slots, before anything is freed), and no component of the
// object was switched on or off since the list was checked, so each of them is still enabled,
// hence not destroyed (a component enabled when destroyed is switched off first, and that
// counts). Otherwise each receiver's own reference answers.
bool ReceiversUnchanged(const PhysicsSlot& s) {
    return !s.dead && s.owner->componentSwitches() == s.receiversAt;
}

// The slot's collider while the slot is alive: a collider forgets its slot when it is switched
// off or destroyed (~Collider), so a live slot's collider is there, with no life token read.
Collider* LiveCollider(const PhysicsSlot& s) { return s.dead ? nullptr : s.collider; }
// The collider of an event under way: switched off since the event started (its slot
// forgotten), it is still there and still heard of, unless it was destroyed.
Collider* ColliderStillThere(const PhysicsSlot& s) { return s.dead ? s.self.get() : s.collider; }

void Send(Component& to, const Event& e, Collider& other, const Collision* collision) {
    switch (e.type) {
        case EventType::Enter: GuardedCall(to, "OnTriggerEnter", [&] { to.OnTriggerEnter(other); }); break;
        case EventType::Stay: GuardedCall(to, "OnTriggerStay", [&] { to.OnTriggerStay(other); }); break;
        case EventType::Leave: GuardedCall(to, "OnTriggerLeave", [&] { to.OnTriggerLeave(other); }); break;
        case EventType::Collision: GuardedCall(to, "OnCollision", [&] { to.OnCollision(*collision); }); break;
    }
}

// What one side of a collision event hears, into `out` (its contact storage reused).
void FillCollision(const Event& e, std::span<const ContactPoint> points, Collider& other, bool towardA,
                   Collision& out) {
    out.collider = &other;
    out.object = &other.object();
    const float sign = towardA ? 1.0f : -1.0f;
    out.contacts.assign(points.begin() + static_cast<std::ptrdiff_t>(e.contactsBegin),
                        points.begin() + static_cast<std::ptrdiff_t>(e.contactsEnd));
    for (ContactPoint& p : out.contacts) p.normal *= sign;
    out.relativeVelocity = e.relativeVelocity * sign;
}

}  // namespace

void PhysicsImpl::Gather() {
    DropForgottenPairs();
    gatheredTriggers.clear();
    gatheredSolids.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        PhysicsSlot* s0 = SlotOf(m->getBody0());
        PhysicsSlot* s1 = SlotOf(m->getBody1());
        if (!s0 || !s1) continue;
        bool deep = false;
        for (int j = 0; j < points && !deep; ++j) deep = m->getContactPoint(j).getDistance() <= 0;
        Pair p = s0->id < s1->id ? Pair{s0, s1, m, s0->id, s1->id} : Pair{s1, s0, m, s1->id, s0->id};
        if (s0->desc.trigger || s1->desc.trigger) {
            if (deep) gatheredTriggers.push_back(p);
        } else if (s0->desc.kind == BodyKind::Dynamic || s1->desc.kind == BodyKind::Dynamic) {
            // A touching pair stays touching while its contact points last.
            if (deep || Contains(solidPairs, p)) gatheredSolids.push_back(p);
        }
    }
    // The trigger pairs come in the order of the manifolds the pair pass keeps. In the order of
    // the last step's, pair for pair (slots and their never reused ids), they are the same
    // pairs, which the last step sorted into `triggerPairs`: a pair of a collider forgotten
    // since would not be among them (its body left the world with its manifolds), so the drop
    // of forgotten pairs took none of them away. Only a new order is sorted.
    const bool sameTriggers = std::equal(gatheredTriggers.begin(), gatheredTriggers.end(), lastTriggerOrder.begin(),
                                         lastTriggerOrder.end(), [](const Pair& x, const Pair& y) {
                                             return x.SameAs(y) && x.aId == y.aId && x.bId == y.bId;
                                         });
    if (!sameTriggers) {
        lastTriggerOrder.assign(gatheredTriggers.begin(), gatheredTriggers.end());
        SortUnique(gatheredTriggers);
    }
    SortUnique(gatheredSolids);

    events.clear();
    contacts.clear();
    auto push = [&](EventType type, const Pair& p) { events.push_back({type, p.a, p.b}); };
    size_t i = 0, j = 0;
    const auto& prev = triggerPairs;
    const auto& cur = sameTriggers ? triggerPairs : gatheredTriggers;
    while (i < prev.size() || j < cur.size()) {
        if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) {
            push(EventType::Leave, prev[i++]);
        } else if (i == prev.size() || cur[j] < prev[i]) {
            push(EventType::Enter, cur[j++]);
        } else {
            push(EventType::Stay, cur[j++]);
            ++i;
        }
    }
    for (const Pair& p : gatheredSolids) {
        if (Contains(solidPairs, p)) continue;
        Event e{EventType::Collision, p.a, p.b};
        e.contactsBegin = contacts.size();
        const bool aIsBody0 = SlotOf(p.manifold->getBody0()) == p.a;
        for (int k = 0; k < p.manifold->getNumContacts(); ++k) {
            const btManifoldPoint& pt = p.manifold->getContactPoint(k);
            // The library's normal points from body 1 toward body 0.
            const vec3 n = ToVec(pt.m_normalWorldOnB) * (aIsBody0 ? 1.0f : -1.0f);
            const vec3 at = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            contacts.push_back({at, n, pt.getDistance()});
        }
        e.contactsEnd = contacts.size();
        e.relativeVelocity = VelocityOf(*p.a) - VelocityOf(*p.b);
        events.push_back(std::move(e));
    }
    for (Pair& p : gatheredSolids) p.manifold = nullptr;
    if (!sameTriggers) {
        for (Pair& p : gatheredTriggers) p.manifold = nullptr;
        triggerPairs.swap(gatheredTriggers);
    }
    solidPairs.swap(gatheredSolids);
    // The pair lists are fresh from the manifolds now: no forgotten slot is named there.
    if (unbuilt.empty()) forgotten.clear();
}

void PhysicsImpl::Deliver() {
    std::vector<Event> list;
    list.swap(events);
    std::vector<ContactPoint> points;
    points.swap(contacts);
    // Made afresh for each collision event, in storage kept through the delivery.
    Collision toA, toB;
    delivering = true;
    for (const Event& e : list) {
        PhysicsSlot& sa = *e.a;
        PhysicsSlot& sb = *e.b;
        // A collider dropped by an earlier receiver of this step drops its later events.
        Collider* a = LiveCollider(sa);
        Collider* b = LiveCollider(sb);
        if (!a || !b) continue;
        // Both lists are settled before the first call: receivers of one side may change
        // either object, and the event still reaches the components it started with.
        auto& receiversA = Receivers(sa);
        auto& receiversB = Receivers(sb);
        if (e.type == EventType::Collision) {
            FillCollision(e, points, *b, true, toA);
            FillCollision(e, points, *a, false, toB);
        }
        // Both sides hear of an event once it has started, whatever the first side does. A
        // stay skips the receivers whose last stay reached the default handler: a component's
        // handlers are those of its type, which never change.
        const bool stay = e.type == EventType::Stay;
        auto one = [&](PhysicsSlot::Receiver& r, size_t index, PhysicsSlot& to, PhysicsSlot& from,
                       const Collision* collision) {
            Component* c = ReceiversUnchanged(to) ? r.component : r.ref.get();
            if (!c) return;
            Collider* other = ColliderStillThere(from);
            if (!other) return;
            Send(*c, e, *other, collision);
            if (!stay) return;
            Component* still = ReceiversUnchanged(to) ? r.component : r.ref.get();
            if (still && !still->handlesTriggerStay()) {
                r.stays = false;
                if (index < 64) to.stayingReceivers &= ~(uint64_t{1} << index);
            }
        };
        auto send = [&](std::vector<PhysicsSlot::Receiver>& receivers, PhysicsSlot& to, PhysicsSlot& from,
                        const Collision* collision) {
            if (stay && receivers.size() <= 64) {
                // Only the receivers that take stays, in their order, read from the slot's own
                // mask of them (a side with none is passed over without reading its list).
                for (uint64_t m = to.stayingReceivers; m != 0; m &= m - 1) {
                    const auto i = static_cast<size_t>(std::countr_zero(m));
                    one(receivers[i], i, to, from, collision);
                }
                return;
            }
            for (size_t i = 0; i < receivers.size(); ++i)
                if (!stay || receivers[i].stays) one(receivers[i], i, to, from, collision);
        };
        send(receiversA, sa, sb, &toA);
        send(receiversB, sb, sa, &toB);
    }
    delivering = false;
    list.clear();
    if (events.empty()) events.swap(list);  // keep the storage
    points.clear();
    if (contacts.empty()) contacts.swap(points);
}

}  // namespace mk::detail
