/*
 * Keeps a pointer to the first Network made and, when shared() finds none, makes one under the
 * application object.
 */
#include "network.h"

#include "netpolicy.h"

#include <QCoreApplication>
#include <QPointer>

namespace net {

namespace {

// A QPointer clears itself when that Network is destroyed, so a later shared() makes a new one.
QPointer<Network> g_shared;

} // namespace

Network::Network(QObject *parent) : QObject(parent), m_manager(makeManager(this))
{
    if (!g_shared)
        g_shared = this;
}

Network::~Network() = default;

Network *Network::shared()
{
    if (!g_shared)
        new Network(QCoreApplication::instance());
    return g_shared;
}

} // namespace net
