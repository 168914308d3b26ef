// TAboutBox and TForm2 (user agreement): modal information windows.
#pragma once

#include <QDialog>

namespace rhox::ui {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // Panel11, the title line; the main window copies its caption here before
    // each showing.
    void setTitleLine(const QString& title);
public slots:
    void BitBtn1Click();  // Close
};

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
public slots:
    void BitBtn1Click();  // Close
};

}  // namespace rhox::ui
