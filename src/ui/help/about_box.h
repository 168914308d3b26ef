// TAboutBox and TForm2 (user agreement): modal information windows.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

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

private:
    QLabel* Panel11_ = nullptr;
};

// The licence as it stands in the repository's LICENSE file.
QString LicenceText();
// The whole user agreement: title, licence, terms of use, disclaimer.
QString UserAgreementText();

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
public slots:
    void BitBtn1Click();  // Close

private:
    QPlainTextEdit* Memo1_ = nullptr;
};

}  // namespace rhox::ui
