// Bridge bot: relays public chat between two hubs, both ways. A line said on
// one hub shows on the other as "[relay] <nick> text".
//
// In the client, open both hubs, then `loadjs examples/bridge.js`. The hubs
// are 1 and 2 (the numbers `hubs` lists); to bridge others, set bridgeHubs
// first, by number or address: `bridgeHubs = [1, "adc://hub.example.org"];`.

if (!bridgeHubs) bridgeHubs = [1, 2];

// What a relayed line starts with. Hubs send our own lines back to us, so a
// line that starts with it is one we relayed and never goes across again.
bridgeMark = "[relay] ";

// True when hub (a number or an address) is the hub the event came from.
function bridgeIsHere(hub) {
  return hub == _hub || hub == _hubAddress;
}

function bridgePublic(nick, message) {
  if (message.indexOf(bridgeMark) == 0) return;
  if (bridgeIsHere(bridgeHubs[0])) {
    sayPublicTo(bridgeHubs[1], bridgeMark + "<" + nick + "> " + message);
  } else if (bridgeIsHere(bridgeHubs[1])) {
    sayPublicTo(bridgeHubs[0], bridgeMark + "<" + nick + "> " + message);
  }
}

_onPublic.push(bridgePublic);
sayConsole("bridge loaded: hubs " + bridgeHubs[0] + " and " + bridgeHubs[1]);
