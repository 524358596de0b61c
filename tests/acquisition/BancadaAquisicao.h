#pragma once
// The acquisition core wired to a fresh demo station database and a scripted
// concentrator, as start-up would leave it (the settings row and the last
// totalizers read), without the start-up itself.
#include "BancoTeste.h"
#include "ConcentradorRoteiro.h"
#include "Conexao.h"
#include "Consulta.h"
#include "DialogosRoteiro.h"
#include "Aquisicao.h"
#include "FaceTeste.h"
#include "Relogio.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TesteAquisicao : public TesteComBancoDemo {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program ends, as a crash would leave it, and starts again on the
    // same folder and database; the concentrator keeps what it held.
    void Reinicia();
    void CriaAquisicao();

    // Changes a column of the settings row and reads the row again, as a
    // start-up with that setting would have.
    void DefineParametro(const QString& coluna, const QVariant& valor);

    // The messages of the error log, without their date and time.
    QStringList Erros() const;
    // The lines of today's activity log file.
    QStringList Atividade() const;
    // One row per stored fueling, ordered by Id within Sequencia.
    QList<QVariantList> Abastecimentos(const QString& colunas = QStringLiteral("Id, Sequencia, Hora, CodBico"));

    // A tick's record, on 08/12/2023 unless told otherwise.
    static TAbastecimento Registro(const QString& bicoHexa, const QString& hora, qint32 id, double litros = 10.0,
                                   double preco = 5.0, const QString& data = QStringLiteral("08/12/2023"));

    QTemporaryDir Pasta;
    TRelogioFixo Relogio{QDateTime(QDate(2023, 12, 8), QTime(14, 5, 33))};
    TDialogosRoteiro Dialogos;
    QStringList CaixasErro;                // application-level error boxes shown
    std::function<void()> AoMostrarCaixa;  // runs while such a box is "open"
    TFaceTeste Face{&Dialogos, [this](const QString& m) {
                        CaixasErro << m;
                        if (AoMostrarCaixa)
                            AoMostrarCaixa();
                    }};
    std::function<void(const char*)> AoPasso;  // between the steps of keeping a fueling
    std::unique_ptr<TAquisicao> Aquisicao;
    TConcentradorRoteiro* Conc = nullptr;
};
