#pragma once

#include <QMessageBox>
#include <QString>

#include <vector>

// Every message box of the program goes through here. Information, Error and Question carry
// the captions "Information", "Error" and "Confirmation" (a Yes/No question with the warning
// icon); Show takes any caption.
//
// Test seam: in test mode no box is ever shown. Each box takes the next queued answer (or its
// default: OK, or No for a question) and is recorded in Shown(), so a test can check texts.
class CMessageBox {
public:
    struct Record {
        QString text;
        QString caption;
        QMessageBox::Icon icon;
    };

    static void Information(QWidget* parent, const QString& text);
    static void Error(QWidget* parent, const QString& text);
    // True when the user answered Yes.
    [[nodiscard]] static bool Question(QWidget* parent, const QString& text);
    static QMessageBox::StandardButton Show(QWidget* parent, const QString& text,
                                            const QString& caption, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons);

    // Tells that path could not be shown, with the path selectable and a Copy button that puts
    // it on the clipboard.
    static void ShowPath(QWidget* parent, const QString& text, const QString& path);

    static void SetTestMode(bool on);
    static void PushAnswer(QMessageBox::StandardButton answer);
    // Forgets the queued answers and the recorded boxes.
    static void ResetTestSeam();
    [[nodiscard]] static std::vector<Record>& Shown();
};
