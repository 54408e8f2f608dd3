#pragma once
// The bar above the login tab's browser while the owner has the page: a verification code to give
// on an order's consign page (with 已完成验证 and 结束发货), or a log-in after the site ended the
// session. Hidden otherwise.

#include <QFrame>

class QLabel;
class QPushButton;

namespace dropship {

class HandoffBar : public QFrame {
    Q_OBJECT
  public:
    explicit HandoffBar(QWidget* parent = nullptr);

    // orderNumber (UTF-8) is shown beside the request.
    void showCaptcha(const QString& orderNumber);
    void showLogIn();

    static QString captchaText() {
        return QStringLiteral("出现验证码：请在下面完成验证，完成后自动继续发货");
    }
    static QString logInText() { return QStringLiteral("登录已失效，请重新登录，登录后自动继续"); }

  signals:
    void verificationDone(); // 已完成验证
    void shippingEnded();    // 结束发货

  private:
    QLabel* m_text;
    QLabel* m_detail;
    QPushButton* m_done;
    QPushButton* m_end;
};

} // namespace dropship
