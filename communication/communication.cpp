// The communication library grows its windows and objects here.
