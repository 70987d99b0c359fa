#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// Runs work on a thread of its own and hands its result to done on receiver's thread, unless receiver is
// gone by then: reading folders never holds up the window. The thread ends and goes by itself.
template <class Result>
void RunOffThread(QObject* receiver, std::function<Result()> work, std::function<void(Result&)> done)
{
    auto result = std::make_shared<Result>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, receiver, [done = std::move(done), result] { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
