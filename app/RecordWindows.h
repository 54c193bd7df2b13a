// Hands the main window the openers of the record windows it has commands for.
#pragma once

class TDataModule1;
class TfrmMain;

// "Pacien&te"/"Pacientes" open the patient register, "&Médico"/"Médicos" the doctor register, "Novo Exame" (and
// the register's "Novo Exame") the new-examination launcher, and "&Rever Exame" and the hidden "&Exame" the
// examination browser, each as a maximised child window over the given data module.
void InstallRecordOpeners(TfrmMain& mainWindow, TDataModule1& dataModule);
