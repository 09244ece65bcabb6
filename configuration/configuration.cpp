// The configuration library grows its windows and objects here.
