#pragma once
// 快递公司表: the carriers the owner adds to the built-in ones (carrier_file.h). The file's text is
// edited as it is, comments and all, with a form that writes one rule as a line; every line that
// does not read as a rule is named with its number while the text is edited, and the built-in
// rules are listed beside it. 保存 writes the file; the next batch run and preview read it.

#include <QDialog>
#include <filesystem>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace dropship {

class CarrierWindow : public QDialog {
    Q_OBJECT
  public:
    explicit CarrierWindow(std::filesystem::path workingFolder, QWidget* parent = nullptr);

    // A carrier the table lacks (from the match preview): its name in the form, the code to type.
    void fillName(const QString& name);
    // Adds the form's rule as a line of the text; false (the problem shown) when it is no rule.
    bool addFormRule();
    // Writes the text as the file; false (the status says why) when it could not be written.
    bool save();

    QPlainTextEdit* text() const { return m_text; }
    QLabel* problems() const { return m_problems; }
    QLabel* status() const { return m_status; }
    QLineEdit* name() const { return m_name; }
    QLineEdit* code() const { return m_code; }

  signals:
    void saved();

  private:
    void showProblems();

    std::filesystem::path m_file;
    QLineEdit* m_name;
    QLineEdit* m_prefix;
    QLineEdit* m_code;
    QPlainTextEdit* m_text;
    QLabel* m_problems;
    QLabel* m_status;
};

} // namespace dropship
