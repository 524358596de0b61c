/* The station database as this program uses it: every table and column it
   reads or writes. Applied to an existing, empty dialect-1 WIN1252 database
   (scripts/criabanco creates one):
     isql-fb -q -bail -ch UTF8 -u SYSDBA -p masterkey -i data/schema.sql ARQUIVO.fdb
   In dialect 1 a DATE column holds date and time.
   No foreign keys: the station's other programs maintain these tables and
   the look-ups use inner joins, so an orphan row is skipped, never refused. */
SET SQL DIALECT 1;

/* The one settings row of the station. */
CREATE TABLE ParaPosto (
  CodEmpresa            VARCHAR(2)  DEFAULT '00' NOT NULL,
  SequenciaAbast        INTEGER     DEFAULT 0 NOT NULL,
  UsaConcentrador       VARCHAR(1),
  AcertaDataConc        VARCHAR(1),
  ImpreDescBico         VARCHAR(1),
  visualizastatusbomba  VARCHAR(1),
  PortaConc             VARCHAR(10),
  CorrigeLitragem       VARCHAR(1),
  CONSTRAINT PK_ParaPosto PRIMARY KEY (CodEmpresa)
);

CREATE TABLE Produto (
  CodProd    VARCHAR(10) NOT NULL,
  Descricao  VARCHAR(40),
  CONSTRAINT PK_Produto PRIMARY KEY (CodProd)
);

CREATE TABLE Tanques (
  CodTanque  VARCHAR(10) NOT NULL,
  CodProd    VARCHAR(10),
  Descricao  VARCHAR(40),
  Capacidade DOUBLE PRECISION,
  CONSTRAINT PK_Tanques PRIMARY KEY (CodTanque)
);

/* Nozzles. CodConcentrador is the nozzle's address at the concentrator as
   three decimal digits, empty or null when the nozzle is not on it. It is
   wider than three so that looking up an odd code finds nothing instead of
   failing: the engine refuses a parameter longer than the column. */
CREATE TABLE Bombas (
  CodBico          VARCHAR(5)  NOT NULL,
  Descricao        VARCHAR(40),
  CodTanque        VARCHAR(10),
  CodConcentrador  VARCHAR(10),
  PrecoVenda       DOUBLE PRECISION,
  EncerranteIni    DOUBLE PRECISION,
  statusbico       VARCHAR(1),
  CONSTRAINT PK_Bombas PRIMARY KEY (CodBico)
);
CREATE INDEX IX_Bombas_CodConcentrador ON Bombas (CodConcentrador);
CREATE INDEX IX_Bombas_CodTanque ON Bombas (CodTanque);

/* Fuelings. A fueling is the concentrator's Id within a Sequencia (how often
   the Ids passed 9999), and one nozzle never has two fuelings at the same
   date and time: both rules are keys, so a repeated fueling is refused. */
CREATE TABLE MvAbast (
  Data             DATE         NOT NULL,
  Hora             VARCHAR(8)   NOT NULL,
  CodBico          VARCHAR(5)   NOT NULL,
  Combustivel      VARCHAR(40),
  Litragem         DOUBLE PRECISION,
  Valor            DOUBLE PRECISION,
  CodProd          VARCHAR(10),
  CodGrade         VARCHAR(10),
  CodFid           VARCHAR(16),
  PrecoUnit        DOUBLE PRECISION,
  Desconto         DOUBLE PRECISION,
  Emitido          VARCHAR(1),
  Id               INTEGER      NOT NULL,
  Sequencia        INTEGER      NOT NULL,
  EncerranteFinal  DOUBLE PRECISION,
  CONSTRAINT PK_MvAbast PRIMARY KEY (Data, Hora, CodBico),
  CONSTRAINT UQ_MvAbast_IdSequencia UNIQUE (Id, Sequencia)
);

CREATE TABLE Turnos (
  CODTURNO   VARCHAR(5) NOT NULL,
  DESCRICAO  VARCHAR(30),
  CONSTRAINT PK_Turnos PRIMARY KEY (CODTURNO)
);

CREATE TABLE Vendend (
  CODVENDEDOR  VARCHAR(5) NOT NULL,
  NOME         VARCHAR(40),
  CONSTRAINT PK_Vendend PRIMARY KEY (CODVENDEDOR)
);

/* Shifts. STATUS 'N' is an open shift; Controle identifies the shift and is
   what the totalizer readings are recorded against. HrAbertura and
   HrTermino hold a date and time; their time of day is what counts. */
CREATE TABLE MvTurno (
  Controle      VARCHAR(10) NOT NULL,
  CODEMPRESA    VARCHAR(2)  DEFAULT '00' NOT NULL,
  CodTurno      VARCHAR(5),
  CODVENDEDOR   VARCHAR(5),
  DtMovimento   DATE,
  HrAbertura    DATE,
  DtTermino     DATE,
  HrTermino     DATE,
  DtFechamento  DATE,
  HrFechamento  VARCHAR(8),
  STATUS        VARCHAR(1),
  CONSTRAINT PK_MvTurno PRIMARY KEY (Controle)
);
CREATE INDEX IX_MvTurno_Status ON MvTurno (STATUS);
CREATE INDEX IX_MvTurno_Ordem ON MvTurno (CODEMPRESA, DtMovimento, HrAbertura);

/* Totalizer readings: one row per company, shift (the shift's Controle) and
   nozzle; recording again in the same shift overwrites it. */
CREATE TABLE MvEncerrantes (
  CodEmpresa     VARCHAR(2)  NOT NULL,
  CodTurno       VARCHAR(10) NOT NULL,
  CodBico        VARCHAR(5)  NOT NULL,
  EncerranteIni  DOUBLE PRECISION,
  EncerranteFim  DOUBLE PRECISION,
  Saida          DOUBLE PRECISION,
  DataLeitura    DATE,
  HoraLeitura    VARCHAR(8),
  CONSTRAINT PK_MvEncerrantes PRIMARY KEY (CodEmpresa, CodTurno, CodBico)
);

COMMIT;
