#pragma once
// The one error type of the program. Layers that pass an error on build the
// new text themselves (often by putting their own text in front of the caught
// one), so the message is the whole contract: no codes, no nesting.
#include <QByteArray>
#include <QString>
#include <exception>

class EErro : public std::exception {
public:
    explicit EErro(QString mensagem) : Mensagem_(std::move(mensagem)), Utf8_(Mensagem_.toUtf8()) {}
    const QString& Mensagem() const noexcept { return Mensagem_; }
    const char* what() const noexcept override { return Utf8_.constData(); }

private:
    QString Mensagem_;
    QByteArray Utf8_;
};
