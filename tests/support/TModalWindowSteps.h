#pragma once

#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// Runs a step of a widget test inside a modal window's own loop: once the active modal window is a
// TWindow, the step gets it. Schedule it before the call that shows the window (exec() does not
// return until the window closes), and only when the window is sure to come: the step waits for it.
// A window of that kind that does not come within 20 seconds fails the test, and then any modal
// window is closed so that the test does not hang.
template <typename TWindow> void WhenModalWindowShows(std::function<void(TWindow& window)> step)
{
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, clock, step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = qobject_cast<TWindow*>(modal);
        const bool late = clock->elapsed() > 20000;
        if (!(window && window->isVisible()) && !late)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (window && window->isVisible()) {
            step(*window);
        } else {
            ADD_FAILURE() << "the expected modal window did not show";
            if (modal)
                modal->close();
        }
    });
    poll->start();
}
