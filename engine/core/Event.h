#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

// A multicast event. Subscribing and removing may happen on any thread: the subscriber list is
// copied on every change and swapped in with compare-and-swap, so Invoke never takes a lock
// and always calls the list as it was when the call began. A replaced list is freed once no
// call that may still be reading it is running (a count of readers guards it).
//
// Subscribing the same handler twice means it is called twice. Removing removes one matching
// subscription, the latest. A handler is matched by the token Add returned, or by what it was
// built from: a free function, or an object together with one of its member functions, or an
// explicit key given with a callable.
template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Event() : _current(new Node()) {}
    ~Event() {
        delete _current.load();
        FreeChain(_retired.exchange(nullptr));
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // A callable matched only by its token.
    Token Add(Handler fn) { return Insert(Key{}, std::move(fn)); }
    // A callable matched by a key of the caller's choice (usually its owner) or by its token.
    Token Add(const void* key, Handler fn) {
        Key k;
        k.object = key;
        k.kind = 3;
        return Insert(k, std::move(fn));
    }
    Token Add(void (*fn)(Args...)) { return Insert(FunctionKey(fn), Handler(fn)); }
    // The method may be one the object's class inherits (Add(this, &Base::OnX)).
    template <class T, class U> Token Add(T* object, void (U::*method)(Args...)) {
        static_assert(std::is_base_of_v<U, T>);
        U* self = object;
        return Insert(MethodKey<U>(self, method), [self, method](Args... args) { (self->*method)(args...); });
    }
    template <class T, class U> Token Add(const T* object, void (U::*method)(Args...) const) {
        static_assert(std::is_base_of_v<U, T>);
        const U* self = object;
        return Insert(MethodKey<U>(self, method), [self, method](Args... args) { (self->*method)(args...); });
    }

    bool Remove(Token token) {
        return Erase([token](const Entry& e) { return e.token == token; });
    }
    bool Remove(const void* key) {
        Key k;
        k.object = key;
        k.kind = 3;
        return Erase([&k](const Entry& e) { return e.key == k; });
    }
    bool Remove(void (*fn)(Args...)) {
        const Key k = FunctionKey(fn);
        return Erase([&k](const Entry& e) { return e.key == k; });
    }
    template <class T, class U> bool Remove(T* object, void (U::*method)(Args...)) {
        static_assert(std::is_base_of_v<U, T>);
        const Key k = MethodKey<U>(static_cast<U*>(object), method);
        return Erase([&k](const Entry& e) { return e.key == k; });
    }
    template <class T, class U> bool Remove(const T* object, void (U::*method)(Args...) const) {
        static_assert(std::is_base_of_v<U, T>);
        const Key k = MethodKey<U>(static_cast<const U*>(object), method);
        return Erase([&k](const Entry& e) { return e.key == k; });
    }

    // The model's `+=` / `-=` for free functions.
    Event& operator+=(void (*fn)(Args...)) {
        Add(fn);
        return *this;
    }
    Event& operator-=(void (*fn)(Args...)) {
        Remove(fn);
        return *this;
    }

    void Clear() {
        Node* fresh = new Node();
        Node* old = _current.exchange(fresh);
        Retire(old);
    }
    size_t Count() const {
        ReadGuard guard(_readers);
        return _current.load()->entries.size();
    }
    bool Empty() const { return Count() == 0; }

    // Calls every subscriber in subscription order. Subscribers added or removed during the
    // call take effect from the next call.
    void Invoke(Args... args) const {
        ReadGuard guard(_readers);
        const Node* node = _current.load();
        for (const Entry& e : node->entries) {
            e.fn(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Key {
        const void* object = nullptr;
        unsigned char method[32] = {};
        unsigned char size = 0;
        unsigned char kind = 0; // 0 token only, 1 free function, 2 member function, 3 explicit key
        bool operator==(const Key& o) const {
            return kind != 0 && kind == o.kind && object == o.object && size == o.size &&
                   std::memcmp(method, o.method, size) == 0;
        }
    };
    struct Entry {
        Token token;
        Key key;
        Handler fn;
    };
    struct Node {
        std::vector<Entry> entries;
        Node* nextRetired = nullptr;
    };
    struct ReadGuard {
        std::atomic<int>& readers;
        explicit ReadGuard(std::atomic<int>& r) : readers(r) { readers.fetch_add(1); }
        ~ReadGuard() { readers.fetch_sub(1); }
    };

    static Key FunctionKey(void (*fn)(Args...)) {
        Key k;
        k.kind = 1;
        static_assert(sizeof(fn) <= sizeof(k.method));
        std::memcpy(k.method, &fn, sizeof(fn));
        k.size = sizeof(fn);
        return k;
    }
    template <class T, class M> static Key MethodKey(const T* object, M method) {
        Key k;
        k.kind = 2;
        k.object = object;
        static_assert(sizeof(M) <= sizeof(k.method), "member function pointer too large");
        std::memcpy(k.method, &method, sizeof(M));
        k.size = sizeof(M);
        return k;
    }

    static void FreeChain(Node* n) {
        while (n != nullptr) {
            Node* next = n->nextRetired;
            delete n;
            n = next;
        }
    }

    // A swapped-out list is freed when no reader runs; otherwise it waits for a later change.
    void Retire(Node* old) {
        Node* head = _retired.load();
        do {
            old->nextRetired = head;
        } while (!_retired.compare_exchange_weak(head, old));
        Node* chain = _retired.exchange(nullptr);
        if (chain == nullptr) {
            return;
        }
        if (_readers.load() == 0) {
            FreeChain(chain);
            return;
        }
        Node* tail = chain;
        while (tail->nextRetired != nullptr) {
            tail = tail->nextRetired;
        }
        head = _retired.load();
        do {
            tail->nextRetired = head;
        } while (!_retired.compare_exchange_weak(head, chain));
    }

    Token Insert(const Key& key, Handler fn) {
        const Token token = _nextToken.fetch_add(1, std::memory_order_relaxed);
        Node* old;
        {
            ReadGuard guard(_readers);
            old = _current.load();
            for (;;) {
                Node* next = new Node();
                next->entries = old->entries;
                next->entries.push_back(Entry{token, key, fn});
                if (_current.compare_exchange_weak(old, next)) {
                    break;
                }
                delete next;
            }
        }
        Retire(old);
        return token;
    }

    template <class Match> bool Erase(Match match) {
        Node* old;
        {
            ReadGuard guard(_readers);
            old = _current.load();
            for (;;) {
                // The latest matching subscription goes.
                const std::vector<Entry>& list = old->entries;
                size_t found = list.size();
                for (size_t i = list.size(); i > 0; --i) {
                    if (match(list[i - 1])) {
                        found = i - 1;
                        break;
                    }
                }
                if (found == list.size()) {
                    return false;
                }
                Node* next = new Node();
                next->entries = list;
                next->entries.erase(next->entries.begin() + static_cast<std::ptrdiff_t>(found));
                if (_current.compare_exchange_weak(old, next)) {
                    break;
                }
                delete next;
            }
        }
        Retire(old);
        return true;
    }

    std::atomic<Node*> _current;
    std::atomic<Node*> _retired{nullptr};
    mutable std::atomic<int> _readers{0};
    std::atomic<Token> _nextToken{1};
};

} // namespace engine
