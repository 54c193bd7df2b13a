// The records that carry a patient, a doctor, an examination and one entry of the launcher's doctor table
// between the windows and the database. An ID of -1 marks a record not yet stored.
#pragma once

#include <QString>
#include <cstdint>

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

struct TExame {
    std::int32_t ID = -1;
    std::int32_t MedicoID = 0; // 0: no doctor chosen
    QString MedicoNome;
    QString MedicoCRM;
    std::int32_t PacienteID = 0; // 0: no patient chosen
    std::int32_t Prontuario = 0;
    std::int32_t Idade = 0;   // whole years at the examination date, 0..255
    QString Data;             // dd/mm/yyyy
    QString Hora;             // hh:mm:ss
    std::int32_t Olho = 0;    // 0 = OD (right), 1 = OS (left)
    QString FixSide;          // "N", "T" or empty
    std::uint16_t FixPos = 0; // clock hour 0..12
    QString Firmware;
    QString Software;
    std::int32_t TotalCelulas = 0;
    double AreaAnalisada = 0;   // mm²
    std::int32_t Densidade = 0; // cells/mm²
    double DP = 0;
    double AreaMin = 0; // µm²
    double AreaMed = 0;
    double AreaMax = 0;
    std::int32_t Hexagonais = 0;
    double CoefVar = 0; // fraction: 0.35 = 35 %
    std::int32_t TotalIMG = 0;
    std::int32_t PaqMed = 0; // µm
    QString MorphoInfo;
    QString MegatInfo;
    QString ImgCropOrig;
    QString ImgCropProc;
    QString Diagnostico;
    QString Observacao;
};

struct TDoctorList {
    std::int32_t ID = 0;
    QString CRM;
};
