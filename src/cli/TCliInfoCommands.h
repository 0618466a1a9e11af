/*
 * Declares the routines for the version, settings, languages and text commands, each matching
 * TCliCommand::TRun so the dispatch table can hold them.
 */
#pragma once

#include "cli/TCliCommand.h"

// kolvena-cli version | settings | languages | text KEY
int RunVersionCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
int RunSettingsCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
int RunLanguagesCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
int RunTextCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
