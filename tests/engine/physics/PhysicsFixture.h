/*
 * Gives the physics tests a component that logs the contact callbacks its object receives, and
 * short builders for an engine, a ground and a ball. The ground's top face lies at y = 0 and a
 * ball has radius 0.5, so an unscaled ball at rest has its centre at y = 0.5.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

// Records what contact notifications its object receives.
class ContactLog : public engine::Component {
public:
    // Trigger entries fill only the two names; their normal and point keep the defaults and their
    // step stays 0.
    struct Entry {
        std::string what;  // "enter", "exit", "trigger", "trigger-exit"
        std::string other; // the other object's name
        engine::Vector3 normal;
        engine::Vector3 point;
        int step = 0;
    };
    std::vector<Entry> entries;
    // Not owned, and null means no shared record. The vector has to outlive the callbacks that
    // write to it.
    std::vector<std::string>* order = nullptr; // shared across objects, in delivery order

    void OnCollisionEnter(const engine::Collision& c) override { Add("enter", c); }
    void OnCollisionExit(const engine::Collision& c) override { Add("exit", c); }
    void OnTriggerEnter(engine::Collider& other) override { AddTrigger("trigger", other); }
    void OnTriggerExit(engine::Collider& other) override { AddTrigger("trigger-exit", other); }

    int Count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : entries) {
            n += e.what == what ? 1 : 0;
        }
        return n;
    }

private:
    void Add(const char* what, const engine::Collision& c) {
        Entry e;
        e.what = what;
        e.other = c.gameObject != nullptr ? c.gameObject->Name() : "?";
        // Only the first contact point is kept. A callback without points leaves the default
        // vectors, so the entry is still counted.
        if (!c.contacts.empty()) {
            e.normal = c.contacts[0].normal;
            e.point = c.contacts[0].point;
        }
        e.step = GetEngine().GetTime().FrameCount();
        entries.push_back(e);
        if (order != nullptr) {
            // Gives texts such as "ball:enter", so one list can tell the receivers apart.
            order->push_back(Name() + ":" + what);
        }
    }
    void AddTrigger(const char* what, engine::Collider& other) {
        Entry e;
        e.what = what;
        e.other = other.Name();
        entries.push_back(e);
        if (order != nullptr) {
            order->push_back(Name() + ":" + what);
        }
    }
};

inline engine::EngineConfig QuietPhysicsConfig() {
    engine::EngineConfig c;
    c.consoleLog = false;
    return c;
}

inline engine::GameObject& MakeGround(engine::Engine& engine, const std::string& name = "ground") {
    engine::GameObject& g = engine.GetScene().CreateObject(name);
    // Half the height of 1 below zero, which puts the top face at y = 0.
    g.GetTransform().SetPosition({0, -0.5f, 0});
    g.AddComponent<engine::BoxCollider>().SetSize({20, 1, 20});
    return g;
}

// The scene owns the ball, so the returned reference is good only until the object is destroyed.
inline engine::GameObject& MakeBall(engine::Engine& engine, const std::string& name, const engine::Vector3& at,
                                    float mass = 1.0f) {
    engine::GameObject& b = engine.GetScene().CreateObject(name);
    b.GetTransform().SetPosition(at);
    b.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
    b.AddComponent<engine::Rigidbody>().SetMass(mass);
    return b;
}
