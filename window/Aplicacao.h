#pragma once
// An error that leaves an event handler is shown here, in one modal box with
// the program's title and a stop icon, and never crosses Qt's own code.
#include <QApplication>
#include <QTranslator>

class TDialogos;

// Qt's own texts (an edit field's context menu, the standard buttons of a
// dialog) in Brazilian Portuguese, as every other text of the program is,
// whatever this PC's language. False when the translations are not installed.
bool InstalaTraducoesQt(QCoreApplication& app, QTranslator& traducao);

class TAplicacao : public QApplication {
public:
    TAplicacao(int& argc, char** argv);
    bool notify(QObject* destino, QEvent* evento) override;

    // Shows the application-level error box for `mensagem`.
    void MostraErro(const QString& mensagem);
    static QString TextoCaixaErro(const QString& mensagem);  // a full stop added when missing
    QString Titulo() const;                                  // the program file's name

    TDialogos* Dialogos = nullptr;

private:
    QTranslator TraducaoQt;
};
