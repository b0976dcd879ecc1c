#pragma once

#include <functional>
#include <string>

/// Reads the installed-games list that a server returns:
/// {"ttl": n, "gameCount": n, "game_0": {"name": "..."}, ...}.
class InstalledGames
{
public:
    /// Answers whether the launcher can open a game.
    using CanOpen = std::function<bool(const std::string& name)>;

    /// The names of the listed games that `canOpen` accepts, joined with ","
    /// in index order. `ttl` is set as soon as it is read, also when a later
    /// entry fails. Throws lang::Exception "Malformed response" for text
    /// that is no JSON and for a missing entry or name; a missing
    /// "gameCount" means no games.
    static std::string evaluate(const std::string& json, const CanOpen& canOpen, int& ttl);
};
