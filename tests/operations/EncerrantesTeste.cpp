// Totalizers without a screen: one nozzle read from the emulator, and every
// nozzle's readings recorded against the shift in one transaction.
#include "BancadaOperacoes.h"

namespace {

class GravaEncerrantes : public TesteOperacoes {
protected:
    // Every nozzle of the demo as the screen lists it, with `final` for 001.
    QList<TEncerranteNovo> Linhas(const QString& final = QStringLiteral("152400,500"))
    {
        // Each nozzle BicosComEncerrantes returns gets a neutral row: start 100,000, end 100,000,
        // output 0,000.
        QList<TEncerranteNovo> linhas;
        for (const TBico& b : Operacoes().BicosComEncerrantes())
            linhas.append({b.CodBico, QStringLiteral("100,000"), QStringLiteral("100,000"), QStringLiteral("0,000")});
        // With the default final, the output matches: 152400,500 − 152340,125 = 60,375. A
        // different final keeps 60,375 all the same.
        linhas[0] = {QStringLiteral("001"), QStringLiteral("152340,125"), final, QStringLiteral("60,375")};
        return linhas;
    }
    int LinhasGravadas() { return Banco->Conta(QStringLiteral("select * from MvEncerrantes")); }
};

TEST_F(GravaEncerrantes, LeituraDoConcentradorPorBico)
{
    struct Caso {
        const char* nome;
        QString codigo;
        QString mudo;
        TLeituraBico esperada;
        QString comando;
    };
    // The table lists the driver command each code produces.
    const Caso casos[] = {
        {"a nozzle with a totalizer", "004", "", {true, "152340,125", ""}, "encerrante 04"},
        // The code's last two characters, as they stand.
        {"a nozzle the concentrator does not have", "099", "", {true, "0,000", ""}, "encerrante 99"},
        {"no code at all", "", "", {true, "0,000", ""}, "encerrante "},
        {"the driver fails", "005", "05", {false, "", "Erro ao consultar o encerrante do Bico: 005"}, "encerrante 05"},
    };
    for (const Caso& c : casos) {
        Driver->Comandos.clear();
        // Comandos and Mudos are reset per case so each case checks only its own single command.
        Driver->Mudos = c.mudo.isEmpty() ? QSet<QString>{} : QSet<QString>{c.mudo};
        const TLeituraBico r = Operacoes().LeEncerrante(c.codigo);
        EXPECT_EQ(r.Lida, c.esperada.Lida) << c.nome;
        EXPECT_EQ(r.Final, c.esperada.Final) << c.nome;
        EXPECT_EQ(r.Mensagem, c.esperada.Mensagem) << c.nome;
        EXPECT_EQ(Driver->Comandos, QStringList{c.comando}) << c.nome;
    }
    // Reading a totalizer never touches the database, so polling is not held off.
    EXPECT_TRUE(Suspensoes.isEmpty());
}

TEST_F(GravaEncerrantes, GravaNoTurnoAbertoEAtualizaNaSegundaVez)
{
    QStringList progresso;
    bool seguraDuranteAGravacao = true;
    // The progress callback runs once per nozzle, 12 times. Because of the &&, a single call made
    // outside the transaction, or with polling on, leaves the flag false.
    const TResultadoEncerrantes r = Operacoes().GravaEncerrantes(Linhas(), [&](const QString& texto) {
        progresso << texto;
        seguraDuranteAGravacao = seguraDuranteAGravacao && DentroDaOperacao();
    });
    EXPECT_FALSE(r.SemTurno);
    EXPECT_EQ(r.ControleTurno, "000002");
    EXPECT_EQ(r.Mensagens, QStringList{"Encerrantes gravados com sucesso!"});
    ASSERT_EQ(progresso.size(), 12);
    EXPECT_EQ(progresso[0], "Aguarde, gravando Encerrante do Bico: 001");
    EXPECT_TRUE(seguraDuranteAGravacao);
    EXPECT_EQ(LinhasGravadas(), 12);
    auto linha = Banco->Linhas(
        QStringLiteral("select CodTurno, EncerranteIni, EncerranteFim, Saida, HoraLeitura from MvEncerrantes "
                       "where CodBico = '001'"));
    ASSERT_EQ(linha.size(), 1);
    EXPECT_EQ(linha[0][0].toString(), "000002");
    EXPECT_DOUBLE_EQ(linha[0][2].toDouble(), 152400.5);
    EXPECT_DOUBLE_EQ(linha[0][3].toDouble(), 60.375);
    // The fixed clock reads 10:00, so the reading time is exactly 10:00:00.
    EXPECT_EQ(linha[0][4].toString(), "10:00:00");
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));

    // One hour later, the same shift is written again. Rows are matched and updated, and
    // HoraLeitura moves to 11:00:00.
    Relogio.Avanca(3600);
    Operacoes().GravaEncerrantes(Linhas(QStringLiteral("152500,000")));
    EXPECT_EQ(LinhasGravadas(), 12) << "the shift's rows are updated, not added";
    EXPECT_EQ(Banco->Valor(QStringLiteral("select HoraLeitura from MvEncerrantes where CodBico = '001'")).toString(),
              "11:00:00");
}

TEST_F(GravaEncerrantes, LinhaSemBicoNaoEGravada)
{
    QList<TEncerranteNovo> linhas = Linhas();
    // A code of blanks counts as no nozzle, so this extra row is skipped and the count stays 12.
    linhas.append({QStringLiteral("  "), QString(), QString(), QString()});
    Operacoes().GravaEncerrantes(linhas);
    EXPECT_EQ(LinhasGravadas(), 12);
}

class EncerrantesSemTurno : public GravaEncerrantes {
protected:
    // Closing every shift before the test leaves no open shift to record against.
    QString SqlInicial() const override { return QStringLiteral("UPDATE MvTurno SET STATUS = 'S';"); }
};

TEST_F(EncerrantesSemTurno, NadaEGravadoEOsDoisAvisosVoltam)
{
    const TResultadoEncerrantes r = Operacoes().GravaEncerrantes(Linhas());
    EXPECT_TRUE(r.SemTurno);
    EXPECT_TRUE(r.ControleTurno.isEmpty());
    EXPECT_EQ(r.Mensagens, (QStringList{"Não há turno aberto para este usuário!",
                                        "Não há turno aberto. Os encerrantes não serão gravados!"}));
    EXPECT_EQ(LinhasGravadas(), 0);
    // The shift check comes before the transaction, so polling is never suspended and nothing is
    // written.
    EXPECT_TRUE(Suspensoes.isEmpty()) << "polling is not held off for nothing";
}

class EncerrantesLinhaRecusada : public GravaEncerrantes {
protected:
    QString SqlInicial() const override
    {
        // The trigger aborts any insert for nozzle 005 with the exception text "leitura recusada".
        return QStringLiteral(
            "CREATE EXCEPTION ELeituraRecusada 'leitura recusada';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER RecusaLeitura FOR MvEncerrantes BEFORE INSERT AS BEGIN\n"
            "  IF (NEW.CodBico = '005') THEN EXCEPTION ELeituraRecusada;\n"
            "END^\n"
            "SET TERM ; ^\n");
    }
};

TEST_F(EncerrantesLinhaRecusada, NadaFicaPelaMetade)
{
    QStringList progresso;
    // The refusal rolls back the whole transaction, so none of the rows written before 005 remain.
    // The message carries the database's exception text after a fixed prefix.
    const TResultadoEncerrantes r =
        Operacoes().GravaEncerrantes(Linhas(), [&](const QString& texto) { progresso << texto; });
    ASSERT_EQ(r.Mensagens.size(), 1);
    EXPECT_TRUE(r.Mensagens[0].startsWith("Erro ao gravar as informações no banco "));
    EXPECT_TRUE(r.Mensagens[0].contains("leitura recusada")) << r.Mensagens[0].toStdString();
    EXPECT_EQ(progresso.size(), 4) << "rows after the refused one are not reached";
    EXPECT_EQ(LinhasGravadas(), 0);
    // No transaction is left open, and polling is switched back on even after the failure.
    EXPECT_EQ(Banco->Conexao().TransacoesAtivas(), 0);
    EXPECT_EQ(Suspensoes, (QList<bool>{true, false}));
}

}  // namespace
