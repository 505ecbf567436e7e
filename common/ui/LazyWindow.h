#pragma once
// A window made the first time something uses it instead of when the program starts, so the
// start shows its first window without building the others. It stands for the window's
// pointer: `w->show()` and passing `w` as `T *` make it; `made()` asks without making.

#include <QtGlobal>

#include <functional>

template <class T>
class LazyWindow
{
public:
    // `make` builds and wires the window; it runs once, on first use.
    explicit LazyWindow(std::function<T *()> make) : m_make(std::move(make)) {}
    LazyWindow(const LazyWindow &) = delete;
    LazyWindow &operator=(const LazyWindow &) = delete;
    ~LazyWindow() { delete m_window; }

    T *get()
    {
        if (!m_window) {
            Q_ASSERT_X(!m_making, "LazyWindow", "a window used while it is being made");
            m_making = true;
            m_window = m_make();
            m_making = false;
        }
        return m_window;
    }
    T *operator->() { return get(); }
    T &operator*() { return *get(); }
    operator T *() { return get(); }

    // The window, or null while nothing has used it yet.
    T *made() const { return m_window; }
    // Deletes the window if it was made; a later use makes it again.
    void destroy()
    {
        delete m_window;
        m_window = nullptr;
    }

private:
    std::function<T *()> m_make;
    T *m_window = nullptr;
    bool m_making = false;
};
