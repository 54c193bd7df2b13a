// The records that carry a patient, a doctor, an examination and one entry of the launcher's doctor table
// between the windows and the database. An ID of -1 marks a record not yet stored.
#pragma once

#include "CellFigures.h"
#include "TracedCells.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// What a patient and a doctor both carry: documents, birth, parents, address, contact and notes.
struct TPessoa {
    QString CPF;
    QString RG;
    QString Orgao;
    QString Nascimento; // dd/mm/yyyy
    QString Natural;
    QString NatUF;
    QString Pai;
    QString Mae;
    QString Logradouro;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString CEP;
    QString Fone1;
    QString Fone2;
    QString Fone3;
    QString Email;
    QString Observacoes;
};

struct TPaciente : TPessoa {
    std::int32_t ID = -1;
    std::int32_t Status = 0;
    QString Prontuario;
    QString Nome;
    QString Sexo;
    QString Prof;
    QString Civil;
    QString Sangue;
};

struct TMedico : TPessoa {
    std::int32_t ID = -1;
    std::int32_t Status = 0;
    QString Nome;
    QString Sexo;
    QString CRM;
    QString Especialidade;
};

// A correction to a signed examination (ADENDO): who, when (local time) and what.
struct TAdendo {
    std::int32_t ID = 0;
    QString Autor;
    QDateTime Momento;
    QString Texto;
};

struct TExame {
    std::int32_t ID = -1;
    std::int32_t MedicoID = 0; // 0: no doctor chosen
    QString MedicoNome;
    QString MedicoCRM;
    std::int32_t PacienteID = 0; // 0: no patient chosen
    std::int32_t Prontuario = 0;
    std::optional<std::uint8_t> Idade; // whole years at the examination date; unknown without a birth date
    QString Data;             // dd/mm/yyyy
    QString Hora;             // hh:mm:ss
    std::int32_t Olho = 0;    // 0 = OD (right), 1 = OS (left)
    QString FixSide;          // "N", "T" or empty
    std::uint16_t FixPos = 0; // clock hour 0..12
    QString Firmware;
    QString Software;
    // The examination's figures, the means of TExamResults. Their columns: CellCount EXM_TOTALCELULAS,
    // AnalysedArea EXM_AREAANALISADA (mm²), Density EXM_DENSIDADE (cells/mm²), AreaSD EXM_DP, MinArea,
    // MeanArea, MaxArea EXM_AREAMIN, EXM_AREAMED, EXM_AREAMAX (µm²), Sides6 EXM_HEXAGONAIS (a count, not a
    // percentage), AreaCV EXM_COEFVAR (a fraction: 0.35 = 35 %); the side counts are stored as the text
    // EXM_MORPHOINFO (BuildMorphoInfo) and the area bins as EXM_MEGATINFO (BuildMegatInfo), read back with
    // ParseCountTexts.
    TCellFigures Figures;
    std::int32_t TotalIMG = 0; // EXM_TOTALIMG: frames that took part
    std::optional<std::int32_t> PaqMed; // EXM_PAQUIMETRIA: mean thickness, µm; null when nothing was measured
    // EXM_CELULASCONTADAS: the cells counted over all the frames in use (Figures.CellCount is their mean per
    // frame); EXM_PRECISAODENS: the 95 % relative precision of the density, percent. Null in an examination
    // stored before they were kept, and the precision also without counted cells.
    std::optional<std::int32_t> CelulasContadas;
    std::optional<double> PrecisaoDensidade;
    QString ImgCropOrig;
    QString ImgCropProc;
    QString Diagnostico;
    QString Observacao;
    // The signature: the account that signed (EXM_ASSINADOPOR) and its name, when (EXM_ASSINADOEM, local time),
    // the SHA-256 of the content it sealed (EXM_ASSINATURA) and the signed report's PDF (EXM_PDFASSINADO).
    // Unsigned while AssinadoEm is invalid. The addenda made after it, oldest first.
    std::optional<std::int32_t> AssinadoPor;
    QString AssinadoPorNome;
    QDateTime AssinadoEm;
    QString Assinatura;
    QString PdfAssinado;
    QList<TAdendo> Adendos;
    // The hospital's order the examination was made for, from its worklist: the accession number (EXM_ACESSO),
    // the requested procedure's id (EXM_PROCEDIMENTO) and the study the archive files it under (EXM_ESTUDOUID).
    // Empty for an examination started without an order.
    QString Acesso;
    QString ProcedimentoID;
    QString EstudoUID;
    // The figures of the cells traced along their borders, beside the tessellation's: EXM_BORDAS_CELULAS (cells
    // per frame), EXM_BORDAS_DENSIDADE (cells/mm²), EXM_BORDAS_AREAMED (µm²), EXM_BORDAS_COEFVAR (a fraction),
    // EXM_BORDAS_HEXAGONAIS (a percentage). None in an examination stored before they were kept, or whose frames
    // had no whole traced cell.
    std::optional<TTracedFigures> Bordas;
    bool Assinado() const { return AssinadoEm.isValid(); }
};

struct TDoctorList {
    std::int32_t ID = 0;
    QString CRM;
};
