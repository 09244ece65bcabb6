// The equipment library grows its windows and objects here.
