#pragma once

#include <QMetaMethod>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class HandbackPort;

// The way values made on worker threads come back to the thread of the
// object that wants them (the receiver). A worker puts a value under a
// standard lock, which ThreadSanitizer sees, and posts a queued call that
// carries nothing of it: a call Qt drops leaves nothing for the worker to
// free. The call takes the values on the receiver's thread, in the order
// they were put.
//
// The receiver's end (HandbackPort) is its child: once the receiver is
// deleted, or the hand-back closed, no value reaches it, and workers still
// running put theirs into nothing.
//
// This part holds what does not depend on the values' type.
class HandbackLine
{
public:
    HandbackLine(const HandbackLine &) = delete;
    HandbackLine &operator=(const HandbackLine &) = delete;
    virtual ~HandbackLine() = default;

    // The setup, on the receiver's thread before any value is put.
    //
    // The calls go to the receiver's own invokable method, which calls
    // deliver(), so that its posted calls alone deliver the values. Workers
    // must have ended before the receiver's destructor body does.
    void callReceiver(const char *method);
    // After one value the hand-back closes.
    void closeAfterOne();
    // gone runs on the receiver's thread when its end goes: the receiver
    // deleted, or the hand-back closed.
    void whenGone(std::function<void()> gone);

    // On the receiver's thread: delivers the values waiting now.
    void deliver();
    // On the receiver's thread: no value is delivered from now on; those
    // put later are dropped on the worker's thread.
    void close();

protected:
    HandbackLine() = default;
    // With m_mutex held: tells the receiver that values wait.
    void postLocked();

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    // Cleared, under the lock, when the receiver's end goes or is closed.
    HandbackPort *m_port = nullptr;
    bool m_once = false;

private:
    friend class HandbackPort;

    // The receiver's method the calls go to, or none (to the port).
    QObject *m_callee = nullptr;
    QMetaMethod m_call;
};

// The receiver's end: a child of the receiver, on its thread. It holds what
// takes the values, so that it is let go on that thread.
class HandbackPort final : public QObject
{
    Q_OBJECT

public:
    HandbackPort(QObject *receiver, std::shared_ptr<HandbackLine> line,
                 std::function<void()> deliver);
    ~HandbackPort() override;

private:
    friend class HandbackLine;

    Q_INVOKABLE void deliver();

    std::shared_ptr<HandbackLine> m_line;
    std::shared_ptr<const std::function<void()>> m_deliver;
    std::function<void()> m_gone;
};

template<typename Value> class Handback final : public HandbackLine
{
public:
    using OnValue = std::function<void(Value)>;

    // On the receiver's thread: onValue takes each value there.
    [[nodiscard]] static std::shared_ptr<Handback> make(QObject *receiver, OnValue onValue);

    // On any thread.
    void put(Value value)
    {
        put(std::move(value), [](const Value &) { return false; });
    }
    // The same, dropping the values not yet delivered that are overtaken by
    // this one: a newer state of something replaces the older one waiting.
    template<typename Overtaken> void put(Value value, Overtaken overtaken);

    // On the receiver's thread: the first value waiting, after waiting up to
    // wait for one (a start-up that may wait a moment). It is not delivered.
    [[nodiscard]] std::optional<Value> take(std::chrono::milliseconds wait = {});

private:
    Handback() = default;
    // The next value to deliver, if the receiver's end is still there.
    std::optional<Value> next();

    std::deque<Value> m_waiting;
};

template<typename Value>
std::shared_ptr<Handback<Value>> Handback<Value>::make(QObject *receiver, OnValue onValue)
{
    std::shared_ptr<Handback> handback(new Handback);
    // The port holds the hand-back, so the raw pointer lives as long as the
    // function does.
    new HandbackPort(receiver, handback, [line = handback.get(), onValue = std::move(onValue)] {
        while (std::optional<Value> value = line->next())
            onValue(std::move(*value));
    });
    return handback;
}

template<typename Value>
template<typename Overtaken>
void Handback<Value>::put(Value value, Overtaken overtaken)
{
    // Declared before the lock: what is dropped goes after it is let go.
    std::deque<Value> dropped;
    const std::lock_guard lock(m_mutex);
    if (!m_port)
        return;
    // Values wait only while a call for them is on its way.
    const bool called = !m_waiting.empty();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (overtaken(std::as_const(*it))) {
            dropped.push_back(std::move(*it));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    m_waiting.push_back(std::move(value));
    m_arrived.notify_all();
    if (!called)
        postLocked();
}

template<typename Value> std::optional<Value> Handback<Value>::take(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, wait, [this] { return !m_waiting.empty(); });
    if (!m_port || m_waiting.empty())
        return std::nullopt;
    std::optional<Value> value(std::move(m_waiting.front()));
    m_waiting.pop_front();
    return value;
}

template<typename Value> std::optional<Value> Handback<Value>::next()
{
    HandbackPort *closing = nullptr;
    std::optional<Value> value;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_port || m_waiting.empty())
            return std::nullopt;
        value.emplace(std::move(m_waiting.front()));
        m_waiting.pop_front();
        if (m_once)
            closing = std::exchange(m_port, nullptr);
    }
    // Later: its delivery is running now.
    if (closing)
        closing->deleteLater();
    return value;
}
