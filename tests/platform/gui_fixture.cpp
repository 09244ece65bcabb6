#include "gui_fixture.h"

#include "platform/globals.h"
#include "platform/pointer.h"

#include <QFile>
#include <QTimer>

void gui_fixture::SetUp() {
    previous_ = pb::set_message_service(&boxes);
    ASSERT_TRUE(folder.isValid());
    ini = folder.filePath(QStringLiteral("tapmanager.ini")).toStdString();
    inifile = ini;
    scanning_period = 1.0;
    scanning_started = false;
    message.DoubleParm = 0;
    w_main_frame = nullptr;
}

void gui_fixture::TearDown() {
    w_main_frame = nullptr;
    pb::SetPointer(pb::pointer::Arrow);
    pb::set_message_service(previous_);
}

void gui_fixture::when_open(pb::window& w, std::function<void()> action) {
    // Two hops: the first runs after the opening has posted its events, the second after them.
    QTimer::singleShot(0, &w, [this, &w, action] {
        QTimer::singleShot(0, &w, [this, &w, action] {
            if (!w.isVisible()) return;
            action_ran = true;
            action();
            if (!w.is_closed() && w.isModal()) w.done(0);
        });
    });
}

std::string gui_fixture::ini_text() const {
    QFile f(QString::fromStdString(ini));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void gui_fixture::write_ini(const std::string& text) const {
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

bool gui_fixture::ini_exists() const {
    return QFile::exists(QString::fromStdString(ini));
}

std::vector<QWidget*> tab_chain(QWidget* first) {
    std::vector<QWidget*> chain;
    QWidget* window = first->window();
    QWidget* w = first;
    do {
        if (w->parentWidget() == window && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != first);
    return chain;
}
