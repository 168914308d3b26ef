// A main window on a state of its own, with message boxes captured, and the
// small helpers the window tests share.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "ui/common/message_box.h"
#include "ui/main/gauge.h"
#include "ui/main/main_form.h"

namespace rhox::test {

struct MainWindow {
    std::unique_ptr<SimulationState> state = std::make_unique<SimulationState>();
    std::unique_ptr<ui::TForm1> form;
    QStringList messages;

    MainWindow() {
        ResetToStartup(*state);
        form = std::make_unique<ui::TForm1>(*state);
        ui::SetMessageHook([this](const QString& m) { messages << m; });
        form->show();
    }
    ~MainWindow() { ui::SetMessageHook({}); }

    template <class T = QWidget>
    T* get(const QString& name) {
        auto* w = form->findChild<T*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLineEdit* edit(const QString& name) { return get<QLineEdit>(name); }
    // The text of an edit, label or button, or a group box's caption.
    QString text(const QString& name) {
        QWidget* w = get(name);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        return qobject_cast<QGroupBox*>(w)->title();
    }
    bool shown(const QString& name) { return get(name)->isVisibleTo(form.get()); }
    void set(const QString& name, const QString& t) { edit(name)->setText(t); }
    void click(const QString& name) { get<QAbstractButton>(name)->click(); }
    void select(const QString& name) { get<QRadioButton>(name)->setChecked(true); }
    bool selected(const QString& name) { return get<QRadioButton>(name)->isChecked(); }
    QColor colour(const QString& name) { return edit(name)->palette().color(QPalette::Base); }
    ui::TGauge* gauge() { return get<ui::TGauge>("ProgressBar1"); }
    bool autoSeedBox() { return get<QCheckBox>("CheckBox1")->isChecked(); }

    // Waits until the Run command in progress, if any, has ended (its run
    // goes on a thread of its own; the window takes its end from a timer).
    void waitRun() { QTRY_VERIFY_WITH_TIMEOUT(!form->running(), 300000); }
    // The Run command, to its end.
    void runClick() {
        form->btn_runClick();
        waitRun();
    }

    // A run of `sims` simulations from `seed`, expected to pass validation.
    void run(const QString& sims, const QString& seed) {
        set("txt_i", sims);
        set("txt_seed", seed);
        runClick();
        QVERIFY(messages.isEmpty());
    }

    // The 21 result texts, by pair index.
    QStringList grid() {
        QStringList out;
        for (const auto& pr : kPairs) out << text(QStringLiteral("txt_h") + QLatin1String(pr.digits));
        return out;
    }
};

}  // namespace rhox::test
