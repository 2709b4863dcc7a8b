#pragma once
// Process-wide state: replaceable hooks (a handler, a factory, a clock, a flag that a
// setter replaces, returning the former value) and the one-per-program objects (the
// model, the server link, the traffic log, the settings file).
//
// Each Hook and each registered object is known to a registry, so a test harness can
// start every case from the same state whatever ran before it: it notes the hooks
// before a case, checks that each is back after it, and resets the objects.
// ScopedHook puts a hook back when its scope ends, however it ends.
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

// Whether two hook values are the same hook, as far as can be told: two
// std::functions are when both are empty or both hold a callable of the same type
// (and, for a plain function, the same function).
template <class R, class... A>
bool SameHook(const std::function<R(A...)> &a, const std::function<R(A...)> &b)
{
    if (!a || !b)
        return !a == !b;
    if (a.target_type() != b.target_type())
        return false;
    using Plain = R (*)(A...);
    const Plain *pa = a.template target<Plain>();
    const Plain *pb = b.template target<Plain>();
    return !pa || *pa == *pb;
}

template <class T>
bool SameHook(const T &a, const T &b)
{
    if constexpr (requires { bool(a == b); })
        return a == b;
    else
        return SameHookParts(a, b); // a struct of hooks: found next to it
}

class HookBase
{
public:
    // A hook's value as noted, to compare with and put back.
    class Noted
    {
    public:
        virtual ~Noted() = default;
        virtual bool IsBack() const = 0;
        virtual void PutBack() = 0;
    };

    const char *Name() const { return m_name; }
    virtual std::unique_ptr<Noted> Note() = 0;
    // The value the hook was built with.
    Noted &Initial() { return *m_initial; }

protected:
    explicit HookBase(const char *name) : m_name(name) {}
    ~HookBase();
    void enrol(std::unique_ptr<Noted> initial);

private:
    const char *m_name;
    std::unique_ptr<Noted> m_initial;
};

// Every hook built so far in this process, in the order they were built.
std::vector<HookBase *> Hooks();

template <class T>
class Hook final : public HookBase
{
public:
    explicit Hook(const char *name, T initial = T()) : HookBase(name), m_value(std::move(initial)) { enrol(Note()); }
    ~Hook() = default;
    Hook(const Hook &) = delete;
    Hook &operator=(const Hook &) = delete;

    // Returns the former value.
    T Set(T value) { return std::exchange(m_value, std::move(value)); }
    const T &Get() const { return m_value; }

    std::unique_ptr<Noted> Note() override { return std::make_unique<NotedValue>(*this); }

private:
    class NotedValue final : public Noted
    {
    public:
        explicit NotedValue(Hook &hook) : m_hook(hook), m_value(hook.m_value) {}
        bool IsBack() const override { return SameHook(m_hook.m_value, m_value); }
        void PutBack() override { m_hook.m_value = m_value; }

    private:
        Hook &m_hook;
        T m_value;
    };

    T m_value;
};

// Sets a hook through its setter (which returns the former value) and puts the
// former value back when the scope ends:
//   ScopedHook<&Dialog::SetModalResponder> answer([](Dialog &d) { ... });
template <auto Setter>
class ScopedHook
{
    using Value = decltype(Setter({}));

public:
    // Keeps the present value: whatever the scope sets, that value comes back at its end.
    ScopedHook() : m_former(Setter({})) { Setter(m_former); }
    explicit ScopedHook(Value value) : m_former(Setter(std::move(value))) {}
    ~ScopedHook() { Setter(std::move(m_former)); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

    // Another value for the rest of the scope; the former one still comes back at its end.
    void Set(Value value) { Setter(std::move(value)); }
    // The value that comes back, for a hook that hands on to it.
    const Value &Former() const { return m_former; }

private:
    Value m_former;
};

// A one-per-program object registers how it goes back to its just-built state, once,
// where it is built:
//   static CModel model;
//   [[maybe_unused]] static const bool reset = platform::RegisterReset("model", [] { model.Reset(); });
// Returns true.
bool RegisterReset(const char *name, std::function<void()> reset);
// Resets every registered object, in the order they registered: an object that uses
// another (built before it) finds that one fresh and takes hold of it again.
void ResetProcessWideObjects();

} // namespace platform
