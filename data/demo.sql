/* A demo station for data/schema.sql: settings row, four products and their
   tanks, twelve nozzles and an open shift starting today.
   Nozzle addresses sit on status positions 1 to 8 of the concentrator
   (position p answers for addresses p+3, p+67, p+131 and p+195); nozzle 012
   is not on the concentrator. Tank 02/A shows a code with a "/". */
SET SQL DIALECT 1;

INSERT INTO ParaPosto (CodEmpresa, SequenciaAbast, UsaConcentrador, AcertaDataConc, ImpreDescBico,
                       visualizastatusbomba, PortaConc, CorrigeLitragem)
  VALUES ('00', 0, 'S', 'N', 'N', 'S', 'COM1', 'N');

INSERT INTO Produto (CodProd, Descricao) VALUES ('01', 'Gasolina Comum');
INSERT INTO Produto (CodProd, Descricao) VALUES ('02', 'Gasolina Aditivada');
INSERT INTO Produto (CodProd, Descricao) VALUES ('03', 'Etanol Hidratado');
INSERT INTO Produto (CodProd, Descricao) VALUES ('04', 'Óleo Diesel S10');

INSERT INTO Tanques (CodTanque, CodProd, Descricao, Capacidade) VALUES ('01',   '01', 'Tanque 1 - Gasolina Comum',     30000);
INSERT INTO Tanques (CodTanque, CodProd, Descricao, Capacidade) VALUES ('02/A', '02', 'Tanque 2A - Gasolina Aditivada', 15000);
INSERT INTO Tanques (CodTanque, CodProd, Descricao, Capacidade) VALUES ('03',   '03', 'Tanque 3 - Etanol Hidratado',   15000);
INSERT INTO Tanques (CodTanque, CodProd, Descricao, Capacidade) VALUES ('04',   '04', 'Tanque 4 - Óleo Diesel S10',    20000);

INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('001', 'Bico 01 Gasolina Comum',     '01',   '004', 5.890, 152340.125, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('002', 'Bico 02 Gasolina Comum',     '01',   '005', 5.890,  98712.500, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('003', 'Bico 03 Gasolina Aditivada', '02/A', '006', 6.090,  45120.730, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('004', 'Bico 04 Gasolina Aditivada', '02/A', '007', 6.090,  38004.010, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('005', 'Bico 05 Etanol',             '03',   '008', 3.990,  77431.200, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('006', 'Bico 06 Etanol',             '03',   '009', 3.990,  65002.880, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('007', 'Bico 07 Diesel S10',         '04',   '010', 6.190, 210550.000, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('008', 'Bico 08 Diesel S10',         '04',   '011', 6.190, 187320.450, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('009', 'Bico 09 Gasolina Comum',     '01',   '068', 5.890,  12005.300, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('010', 'Bico 10 Etanol',             '03',   '069', 3.990,   9876.540, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('011', 'Bico 11 Diesel S10',         '04',   '070', 6.190,  54321.000, 'L');
INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador, PrecoVenda, EncerranteIni, statusbico)
  VALUES ('012', 'Bico 12 Gasolina Comum (manual)', '01', NULL, 5.890,   3210.000, NULL);

INSERT INTO Turnos (CODTURNO, DESCRICAO) VALUES ('1', 'Manhã');
INSERT INTO Turnos (CODTURNO, DESCRICAO) VALUES ('2', 'Tarde');
INSERT INTO Turnos (CODTURNO, DESCRICAO) VALUES ('3', 'Noite');

INSERT INTO Vendend (CODVENDEDOR, NOME) VALUES ('001', 'Caixa da Pista');
INSERT INTO Vendend (CODVENDEDOR, NOME) VALUES ('002', 'Caixa da Conveniência');

/* Yesterday's shift, closed. */
INSERT INTO MvTurno (Controle, CODEMPRESA, CodTurno, CODVENDEDOR, DtMovimento, HrAbertura, DtTermino, HrTermino,
                     DtFechamento, HrFechamento, STATUS)
  VALUES ('000001', '00', '1', '001',
          CAST('TODAY' AS DATE) - 1, CAST('TODAY' AS DATE) - 1 + 0.25,
          CAST('TODAY' AS DATE) - 1, CAST('TODAY' AS DATE) - 1 + 0.75,
          CAST('TODAY' AS DATE) - 1, '18:00:00', 'S');
/* The open shift: from midnight today for a week, so the demo finds it
   open whenever it is run in the coming days. */
INSERT INTO MvTurno (Controle, CODEMPRESA, CodTurno, CODVENDEDOR, DtMovimento, HrAbertura, DtTermino, HrTermino, STATUS)
  VALUES ('000002', '00', '1', '001',
          CAST('TODAY' AS DATE), CAST('TODAY' AS DATE),
          CAST('TODAY' AS DATE) + 7, CAST('TODAY' AS DATE) + 7 + 0.25, 'N');

COMMIT;
