/*
 * A dialog that edits the shop's carriers file as plain text. The file's text, or the file's
 * header when it cannot be opened, goes into an editor that is parsed again on every change to
 * list the lines that are not rules. A form builds one rule line, checks that it parses on its own
 * and appends it. A read-only table shows the built-in rules. save writes the text, reads the file
 * back to report its rule count and emits saved, so nothing outside sees the edits before then.
 */
#include "app/carrier_window.h"

#include "app/table_export.h"
#include "shipping/carrier_file.h"
#include "text/gbk.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace dropship {
namespace {

// One table row per built-in rule: its names joined into one cell, then its prefix and its code.
// Names {A, B} give the cell A、B.
std::vector<std::vector<std::string>> builtInLines() {
    std::vector<std::vector<std::string>> lines;
    const std::string separator = utf8ToGbk("、");
    for (const CarrierRule& rule : builtInCarrierRules()) {
        std::string names;
        // The separator goes only between names: the first name is added while names is still
        // empty, so a single name gets none.
        for (const std::string& name : rule.names)
            names += (names.empty() ? "" : separator) + name;
        lines.push_back({names, rule.prefix, rule.code});
    }
    return lines;
}

// A missing or unopenable file shows the carrier file's header instead, so a first save starts
// from it.
QString fileText(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return QString::fromStdString(carrierFileHeader());
    QByteArray bytes = in.readAll();
    // A leading three-byte mark is dropped so that it does not show at the start of the editor's
    // first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

} // namespace

CarrierWindow::CarrierWindow(std::filesystem::path workingFolder, QWidget* parent)
    : QDialog(parent), m_file(workingFolder / kCarrierFile) {
    setObjectName(QStringLiteral("快递公司表窗口"));
    setWindowTitle(QStringLiteral("快递公司表"));
    const auto edit = [this](const QString& name, const QString& hint) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setPlaceholderText(hint);
        return box;
    };
    m_name = edit(QStringLiteral("名称"), QStringLiteral("快递公司的名称，几个用“、”隔开"));
    m_prefix = edit(QStringLiteral("前缀"), QStringLiteral("两个汉字，可以不填"));
    m_code = edit(QStringLiteral("代码"), QStringLiteral("发货页上的快递代码"));
    auto* add = new QPushButton(QStringLiteral("添加"), this);
    add->setObjectName(QStringLiteral("添加规则"));
    connect(add, &QPushButton::clicked, this, [this] { addFormRule(); });

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("规则文本"));
    // Loaded before textChanged is connected and before m_problems exists, so the closing
    // showProblems() call gives the first list of problems.
    m_text->setPlainText(fileText(m_file));
    connect(m_text, &QPlainTextEdit::textChanged, this, &CarrierWindow::showProblems);
    m_problems = new QLabel(this);
    m_problems->setObjectName(QStringLiteral("问题"));
    m_problems->setWordWrap(true);
    auto* builtIn = readOnlyTable(QStringLiteral("内置规则"), {"名称", "前缀", "代码"}, this);
    fillTable(*builtIn, builtInLines());
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("保存"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("状态"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("名称"), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("前缀"), this), 0, 2);
    grid->addWidget(m_prefix, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("代码"), this), 0, 4);
    grid->addWidget(m_code, 0, 5);
    grid->addWidget(add, 0, 6);
    grid->addWidget(m_text, 1, 0, 1, 7);
    grid->addWidget(m_problems, 2, 0, 1, 7);
    grid->addWidget(new QLabel(QStringLiteral("内置的快递公司（先查，不能改）"), this), 3, 0, 1, 7);
    grid->addWidget(builtIn, 4, 0, 1, 7);
    grid->addWidget(saveButton, 5, 5);
    grid->addWidget(m_status, 5, 0, 1, 5);
    grid->setRowStretch(1, 2);
    grid->setRowStretch(4, 1);
    resize(800, 600);
    showProblems();
}

void CarrierWindow::fillName(const QString& name) {
    m_name->setText(name);
    m_prefix->clear();
    m_code->clear();
    m_code->setFocus();
}

bool CarrierWindow::addFormRule() {
    std::vector<std::string> names;
    // Names may be split by 、, a comma or a full-width comma, and each is trimmed: "A, B" gives
    // {A, B}.
    for (const QString& name :
         m_name->text().split(QRegularExpression(QStringLiteral("[、,，]")), Qt::SkipEmptyParts))
        names.push_back(name.trimmed().toStdString());
    const std::string line = carrierRuleLine(names, m_prefix->text().trimmed().toStdString(),
                                             m_code->text().trimmed().toStdString());
    // The line is parsed alone, exactly as it would be read from the file. If no rule comes of it,
    // it is refused and only the first problem, if any, is shown.
    const CarrierFileRead read = parseCarrierFile(line);
    if (read.rules.empty()) {
        const std::string why = read.problems.empty() ? std::string() : read.problems.front().text;
        m_status->setText(QStringLiteral("这条规则不能添加：") + QString::fromStdString(why));
        return false;
    }
    QString text = m_text->toPlainText();
    // A last line without a newline gets one first, so the new rule starts a line of its own.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    m_text->setPlainText(text + QString::fromStdString(line) + QLatin1Char('\n'));
    // The form is cleared only on success, so a refused rule stays for the user to correct.
    m_name->clear();
    m_prefix->clear();
    m_code->clear();
    m_status->setText(QStringLiteral("已添加，保存后生效"));
    return true;
}

bool CarrierWindow::save() {
    const std::string error = writeCarrierFile(m_file, m_text->toPlainText().toStdString());
    if (!error.empty()) {
        m_status->setText(QStringLiteral("保存失败：") + QString::fromStdString(error));
        return false;
    }
    // Read back as the runs will read it.
    const CarrierFileRead read = readCarrierFile(m_file);
    // The count and the skipped-lines note come from the file as read back, not from the editor's
    // text.
    m_status->setText(QStringLiteral("已保存：%1 条规则").arg(read.rules.size()) +
                      (read.problems.empty() ? QString() : QStringLiteral("，有的行已跳过（见上）")));
    emit saved();
    return true;
}

void CarrierWindow::showProblems() {
    // The whole text is parsed again on every change; trimmed drops the whitespace at the end of
    // the problems text.
    const CarrierFileRead read = parseCarrierFile(m_text->toPlainText().toStdString());
    m_problems->setText(QString::fromStdString(carrierProblemsText(read.problems)).trimmed());
}

} // namespace dropship
