/*
 * Turns the state of particle systems into moving particles and lists to draw. Update matches each
 * active system to an emitter record by address, emits what is due, then ages, moves and removes
 * particles. A particle copies what it needs when emitted and holds no link back to its system.
 * Collect and CollectGlow read the same particles without changing them, so both can follow one
 * Update.
 */
#include "engine/frontend/desktop/ParticleField.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace engine::desktop {

namespace {

// Far more than any effect of the game needs; keeps a runaway emitter from eating the frame.
constexpr size_t kMaxParticles = 20000;
// Limits both a single Emit call and the debt an emitter can build up.
constexpr int kMaxPerEmit = 2000;

} // namespace

ParticleField::ParticleField() : _random(0xF1A5u) {}

void ParticleField::Emit(const ParticleSystem& system, int count) {
    const ParticleDescription& d = system.Description();
    const Transform& t = system.GetGameObject().GetTransform();
    const Vector3 origin = t.Position();
    const Vector3 up = t.Up();
    const float spread = std::clamp(d.spreadAngle, 0.0f, 180.0f) * 3.14159265f / 180.0f;
    count = std::min(count, kMaxPerEmit);
    // When the field is full, new particles are dropped and the flying ones stay. A zero or
    // negative count emits nothing.
    for (int i = 0; i < count && _particles.size() < kMaxParticles; ++i) {
        // A direction inside the cone around the system's up axis.
        const float cosMax = std::cos(spread);
        // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone
        // instead of crowding its axis. For a spread of 90 degrees, a draw of 0.5 gives a cosine
        // of 0.5, which is 60 degrees off the axis.
        const float cosTheta = 1.0f - _random.Value() * (1.0f - cosMax);
        // Rounding can push the difference slightly below zero, which would make the square root
        // NaN.
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = _random.Range(0.0f, 6.2831853f);
        // The helper axis must not be nearly parallel to up, or the cross product vanishes. The
        // vectors a and b then span the plane across up.
        Vector3 a = std::fabs(up.y) < 0.9f ? Vector3::Cross(up, Vector3::Up()) : Vector3::Cross(up, Vector3::Right());
        a = a.Normalized();
        const Vector3 b = Vector3::Cross(up, a);
        const Vector3 dir = up * cosTheta + a * (sinTheta * std::cos(phi)) + b * (sinTheta * std::sin(phi));
        const float speed = d.startSpeed * _random.Range(0.75f, 1.0f);
        Particle p;
        p.position = {origin.x, origin.y, origin.z};
        p.velocity = {dir.x * speed, dir.y * speed, dir.z * speed};
        // The lower bound keeps the lifetime above zero, as Collect and CollectGlow divide by it.
        p.lifetime = std::max(0.05f, d.startLifetime * _random.Range(0.8f, 1.0f));
        p.size = std::max(0.0f, d.startSize * _random.Range(0.8f, 1.1f));
        p.gravity = d.gravity;
        p.glow = d.startSpeed >= 3.0f;
        p.colour = {d.startColor.r, d.startColor.g, d.startColor.b, d.startColor.a};
        _particles.push_back(p);
    }
}

void ParticleField::Update(const std::vector<ParticleSystem*>& systems, float dt, float worldGravity) {
    // After a long stall the particles advance by a quarter of a second at most, and a negative
    // step counts as zero.
    dt = std::clamp(dt, 0.0f, 0.25f);
    // Clears the marks; the loop over the systems sets them again, and emitters left unmarked are
    // erased after it.
    for (auto& [key, emitter] : _emitters)
        emitter.seen = false;
    for (ParticleSystem* system : systems) {
        if (system == nullptr || !system->IsActiveAndEnabled()) continue;
        auto it = _emitters.find(system);
        // A new system at a recycled address is a different emitter.
        if (it != _emitters.end() && it->second.alive != system->LifetimeHandle()) {
            _emitters.erase(it);
            it = _emitters.end();
        }
        // The record starts with a play count of 0, so a system first seen while playing with a
        // higher count fires its burst at once.
        if (it == _emitters.end()) it = _emitters.emplace(system, Emitter{system->LifetimeHandle(), 0, 0, false}).first;
        Emitter& e = it->second;
        e.seen = true;
        const ParticleDescription& d = system->Description();
        // Comparing counts also catches a restart between two updates, which IsPlaying alone would
        // not show. Several restarts in that time give one burst.
        if (system->PlayCount() != e.playCount) {
            e.playCount = system->PlayCount();
            e.pending = 0;
            if (system->IsPlaying()) Emit(*system, d.burstCount);
        }
        if (system->IsPlaying() && d.emissionRate > 0) {
            // At 50 per second and a step of 0.016, each update owes 0.8. The first emits none,
            // the second reaches 1.6, emits one and carries 0.6 over.
            e.pending = std::min(e.pending + d.emissionRate * dt, static_cast<float>(kMaxPerEmit));
            const int n = static_cast<int>(e.pending);
            e.pending -= static_cast<float>(n);
            Emit(*system, n);
        }
    }
    for (auto it = _emitters.begin(); it != _emitters.end();) {
        // A system that is disabled for an update loses its record too, and so counts as new when
        // it comes back. Erasing returns the next iterator, which keeps the loop valid.
        it = (!it->second.seen || !it->second.alive->alive) ? _emitters.erase(it) : std::next(it);
    }

    // Particles emitted earlier in this call are moved as well, so they are already one step old
    // when first drawn.
    for (Particle& p : _particles) {
        p.age += dt;
        p.velocity.y -= worldGravity * p.gravity * dt;
        // A little drag so bursts bloom and settle instead of flying off straight.
        const float drag = std::exp(-1.2f * dt);
        // The exponential makes the drag independent of the frame rate: two steps of 0.01 slow a
        // particle as much as one of 0.02.
        p.velocity.x *= drag;
        p.velocity.y *= drag;
        p.velocity.z *= drag;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.position.z += p.velocity.z * dt;
    }
    // Leaves just particles younger than their lifetime, so the age fraction in the collecting
    // methods stays below 1.
    _particles.erase(
        std::remove_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        _particles.end());
}

void ParticleField::Collect(std::vector<ParticleInstance>* out) const {
    out->clear();
    out->reserve(_particles.size());
    for (const Particle& p : _particles) {
        const float t = p.age / p.lifetime;
        // Grow in quickly, fade out over the last part of the life.
        const float grow = std::min(1.0f, t * 6.0f + 0.3f);
        // Opaque until 0.6 of the life, then linear: at 0.8 the fade is 0.5. The size starts at
        // 0.3 of its full value and is complete at about 0.12 of the life.
        const float fade = t < 0.6f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.6f) / 0.4f);
        Rgba c = p.colour;
        c.a *= fade;
        out->push_back({p.position, p.size * grow, c});
    }
}

void ParticleField::CollectGlow(std::vector<ParticleInstance>* out) const {
    out->clear();
    for (const Particle& p : _particles) {
        if (!p.glow) continue;
        const float t = p.age / p.lifetime;
        // The halo starts fading at half of the life, sooner than the particle itself. At 0.75 its
        // alpha is 0.35 * 0.5 = 0.175 of the particle's colour.
        const float fade = t < 0.5f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.5f) / 0.5f);
        Rgba c = p.colour;
        c.a *= 0.35f * fade;
        out->push_back({p.position, p.size * 2.6f, c});
    }
}

} // namespace engine::desktop
