#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QString>

#include "catalogue/TLumetraDataBasesUnit.h"
#include "platform/dataset/TDateTime.h"
#include "support/TScopedUserEnvironment.h"

// A user data folder with a small catalogue, its country and genre lists and the user's lists, and
// the built-in language active. Identifiers are plain; the fixture stores them encoded.
class TCatalogueFixture : public ::testing::Test
{
protected:
    struct TStation
    {
        int Id;
        QString Title;
        int Country;
        int Genre;
        QString Bitrates;
    };
    struct TPlay
    {
        int Id;
        TDateTime Played;
    };

    void SetUp() override;
    void TearDown() override;

    // country.db / genre.db from (id, name) pairs, in the given order.
    static void WriteList(const QString& filePath, const std::vector<std::pair<int, QString>>& items);
    static void WriteCatalogue(const std::vector<TStation>& stations);
    // Favourites and history copy title, country and genre from the given stations.
    static void WriteFavourites(const std::vector<TStation>& stations);
    static void WriteHistory(const std::vector<std::pair<TStation, TDateTime>>& plays);
    static void WriteUserStations(const std::vector<std::pair<QString, QString>>& stations);
    // Writes the default small catalogue and empty user lists.
    static void WriteDefaultFiles();

    // Opens the four datasets of the user data folder.
    void OpenDataBases();

    static const std::vector<TStation>& DefaultStations();

    TScopedUserEnvironment FEnvironment;
    std::unique_ptr<TLumetraDataBases> FDataBases;
};
