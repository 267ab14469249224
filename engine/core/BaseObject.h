// Root of every polymorphic class of the engine and the game.
#pragma once

class CBaseObject
{
public:
    virtual ~CBaseObject() = default;
};
